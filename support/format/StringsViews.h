// The control's text as string lists: Paragraphs (one item per paragraph) and Lines (one
// item per display line), thin adapters over the control's text interface. Their common base
// reads and writes text with encodings and byte-order marks, and stores the text in forms
// through the property "Strings".
#pragma once

#include <cstdint>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "support/store/MemoBase.h"

namespace kesto {

class TReader;
class TWriter;

class TKestoMemoStrings : public TStrings {
public:
    // The control served, set by the control right after creating the view.
    TComponent* Memo = nullptr;

    // From another view: the text with its style codes, exactly. From any other TStrings:
    // its strings (each followed by a paragraph break) and objects, directly.
    void Assign(TPersistent* Source) override;
    // The whole text, paragraph breaks as CR LF / replaces the whole text.
    String GetTextStr() const override;
    void SetTextStr(const String& Value) override;
    // BeginUpdate and EndUpdate of the view nest with those of the control.
    void SetUpdateState(bool Updating) override;
    void Clear() override;

    using TStrings::LoadFromStream;
    using TStrings::SaveToFile;
    using TStrings::SaveToStream;
    // The encoding is Encoding, or found from the byte-order mark (the default 8-bit code
    // page without one); the control remembers it. UTF-16 LE and ASCII (one byte per
    // character) load straight from Stream; other encodings are converted piece by piece.
    void LoadFromStream(TStream* Stream, TEncoding* Encoding) override;
    // Null Encoding: the default 8-bit code page. Writes the mark when WriteBOM is set; the
    // control remembers the encoding used. A short write raises EWriteError.
    void SaveToStream(TStream* Stream, TEncoding* Encoding) override;
    // In the encoding the control remembers; a file is replaced only once the new content
    // is completely written.
    void SaveToStream(TStream* Stream) override;
    void SaveToFile(const String& FileName) override;

    // The stored property "Strings": one string per paragraph, style codes included.
    void DefineProperties(TFiler* Filer) override;
    void ReadData(TReader* Reader);
    void WriteData(TWriter* Writer);

    // The control; raises "Internal error: component is not a TKestoMemo" without one.
    TKestoMemoBase* KMemo() const;

protected:
    // Shared by both views' Add: s becomes a new last paragraph, or fills the empty last one
    // followed by a break.
    void AddParagraph(const String& S);
};

// Index = paragraph. The count hides a final empty paragraph.
class TKestoParaStrings : public TKestoMemoStrings {
public:
    String Get(int Index) const override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    // Index 0 .. paragraph count; the count itself appends a paragraph. Breaks in S split.
    void Put(int Index, const String& S) override;
    // The object is not owned.
    void PutObject(int Index, TObject* AObject) override;
    int Add(const String& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const String& S) override;
};

// Index = true line (display lines of wrapped paragraphs, hidden ones included). The count
// hides a final empty line.
class TKestoLinesStrings : public TKestoMemoStrings {
public:
    String Get(int Index) const override;
    // Formats what is pending first when lines can wrap, so the count is final. Reading,
    // replacing and inserting a line format only up to the paragraph that holds it.
    int GetCount() const override;
    void Put(int Index, const String& S) override;
    int Add(const String& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const String& S) override;

private:
    bool LinesCanWrap(const TKestoMemoBase* M) const;
    // True when line i is paragraph i (laying out what is pending when lines laid out
    // wrapped are still held).
    bool LinesAreParagraphs(TKestoMemoBase* M) const;
    bool Pending(const TKestoMemoBase* M) const;
    void FormatPending(TKestoMemoBase* M, int32_t UpToPar) const;
    // Lays out what is pending only as far as line Index needs; false without such a line.
    bool FormatUpToLine(TKestoMemoBase* M, int32_t Index) const;
    bool LineExists(TKestoMemoBase* M, int32_t Index) const;
    int32_t LineLength(TKestoMemoBase* M, int32_t Line) const;
};

}  // namespace kesto
