// TMemIniFile: an ini file held in memory as the lines that were read.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Strings.h"

namespace kesto {

class TEncoding;

// Sections and "name=value" entries, kept in file order. The file's lines are kept as they
// were written: comments, blank lines, other sections and the exact spelling of names
// survive a save. An entry's name is the text before its first '=', taken as it stands
// (not trimmed, not upper-cased), so names that are keywords round-trip unchanged. Every
// line inside a section that holds '=' is an entry, even one that starts with ';' (the
// keyword ";" is written ";=..."); other lines are kept but are not entries.
//
// Look-ups (ReadString, ValueExists, DeleteKey, section names) take an exact match first and
// otherwise the first name equal ignoring ASCII case and surrounding blanks. Writing changes
// the entry with exactly that name, or appends a new one, so names differing only in case
// stay distinct. Duplicates read from a file are kept; WriteSectionValues writes them.
class TMemIniFile : public TObject {
  public:
    // Reads FileName when it exists (UTF-8 with or without a mark, else the 8-bit default
    // code page; a given Encoding is used as it is).
    explicit TMemIniFile(const String& FileName, TEncoding* Encoding = nullptr);
    ~TMemIniFile() override;

    const String& FileName() const { return fFileName; }
    // Points the object at another file; with Reload the contents are read from it.
    void Rename(const String& FileName, bool Reload);

    String ReadString(StringView Section, StringView Ident, const String& Default) const;
    void WriteString(StringView Section, StringView Ident, const String& Value);
    // Decimal or '$'/"0x" hexadecimal; Default when missing or not a number.
    int32_t ReadInteger(StringView Section, StringView Ident, int32_t Default) const;
    void WriteInteger(StringView Section, StringView Ident, int32_t Value);
    // "0" is false, any other number true; Default when missing or not a number.
    bool ReadBool(StringView Section, StringView Ident, bool Default) const;
    void WriteBool(StringView Section, StringView Ident, bool Value);

    // Adds to Strings (after clearing it) the entry names, values or sections, in file order.
    void ReadSection(StringView Section, TStrings* Strings) const;
    void ReadSections(TStrings* Strings) const;
    // "name=value" lines exactly as written, duplicates included.
    void ReadSectionValues(StringView Section, TStrings* Strings) const;
    // Replaces the entries of Section (creating it at the end when missing) by the lines of
    // Strings, each kept as it is; lines without '=' are skipped.
    void WriteSectionValues(StringView Section, TStrings* Strings);

    bool SectionExists(StringView Section) const;
    bool ValueExists(StringView Section, StringView Ident) const;
    void DeleteKey(StringView Section, StringView Ident);
    void EraseSection(StringView Section);  // does nothing when the section is missing

    // Writes all lines to FileName in UTF-8 (or the given encoding) through a temporary
    // file, so a failed write leaves the old file as it was.
    void UpdateFile();
    void Clear();
    // The whole file as lines, and its replacement.
    void GetStrings(TStrings* List) const;
    void SetStrings(TStrings* List);

    TEncoding* Encoding() const { return fEncoding; }
    bool Modified() const { return fModified; }

  private:
    struct TLine;
    struct TSection;
    void LoadValues();
    void ParseLines(const std::vector<String>& Lines);
    TSection* FindSection(StringView Section) const;
    TSection& AddSection(StringView Section);

    String fFileName;
    TEncoding* fEncoding = nullptr;  // null: UTF-8 on write
    std::unique_ptr<TEncoding> fOwnedEncoding;
    bool fWriteBOM = false;
    String fLineBreak = u"\r\n";  // the file's own, when it had one
    bool fModified = false;
    std::vector<String> fLeading;  // lines before the first section
    std::vector<std::unique_ptr<TSection>> fSections;
};

}  // namespace kesto
