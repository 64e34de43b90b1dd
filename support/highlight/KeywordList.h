// The keyword list: keywords with the attributes laid over their occurrences, its
// .ini text form and its streamed property "Strings". Also the upper-casing modes that
// keywords and text share, and the pieces of the text form the derived lists reuse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "support/store/Records.h"

namespace kesto {

class TFiler;
class TReader;
class TWriter;

// ---------------------------------------------------------------------------------------
// Options, attributes and entries

enum TWordOption : uint8_t { woMatchCase, woWholeWordsOnly, woFirstParWord, woFirstNonBlank, woStartPar };
using TWordOptions = Set<TWordOption, uint8_t>;

struct TKeywordInfo {
    TWordOptions Options;
    TKestoFontStyles Style;
    int32_t ContextNumber = 0;
    TCursor Cursor = 0;
    TColor Backgnd = clNone;
    TColor Foregnd = clNone;
    friend bool operator==(const TKeywordInfo&, const TKeywordInfo&) = default;
};
using pKeyInfo = TKeywordInfo*;

struct TKeyInfoLen {
    TKeywordInfo BasicPart;
    String KeywordOrg;
    String KeywordTrans;  // comparison form: KeywordOrg, upper-cased unless woMatchCase
    int32_t KeyLen = 0;  // 0: an empty keyword, which the matchers skip
    int32_t Scope = 0;
    int32_t Priority = 0;
    int32_t Extra = 0;
    friend bool operator==(const TKeyInfoLen&, const TKeyInfoLen&) = default;
};
using pKeyInfoLen = TKeyInfoLen*;

// Limits of the engine's 16-bit fields: key lengths, and entry numbers (keyword index k
// and start-stop entry i - 32768 share one signed 16-bit slot).
inline constexpr int32_t ksMaxKeyLength = 32767;
inline constexpr int32_t ksMaxListEntries = 32768;

// A key or an entry count the lists cannot hold, or an entry a persistent form cannot
// represent.
KESTO_DECLARE_EXCEPTION(EKeyListError, Exception)

namespace keymsg {
inline constexpr const char16_t* KeyTooLong = u"Key too long: %d characters (at most 32767)";
inline constexpr const char16_t* TooManyEntries = u"Too many entries (at most 32768)";
inline constexpr const char16_t* NotInTextForm = u"Entry %d (\"%s\") cannot be saved in the text form: %s";
inline constexpr const char16_t* ExtraOutOfRange =
    u"Entry %d (\"%s\"): Extra %d is outside the range the stream can hold";
}  // namespace keymsg

// Raises EKeyListError unless Key fits the engine's length fields.
void ksCheckKeyLength(StringView Key);
// Raises EKeyListError unless a list holding Count entries may take one more.
void ksCheckEntryCount(int32_t Count);

// ---------------------------------------------------------------------------------------
// Upper-casing for keyword matching. Keywords and the text they are matched against are
// folded by the same routine of the same mode.

enum TksUpperCase : uint8_t { ksuAscii, ksuAnsi, ksuUserDefined };

// Upper-cases a zero-terminated buffer in place; must keep its length.
using TksUpperCaseProc = void (*)(PChar Buffer);
// The routine of ksuUserDefined; null means the ASCII routine. Process-wide.
extern TksUpperCaseProc UserUpperCaseProc;

void ksAsciiUpperCase(PChar Buffer);  // "a".."z" only; null is ignored
// The routine a mode stands for at this moment; never null. ksuAnsi is ksCharUpper: every
// code point by its simple, locale-independent mapping.
TksUpperCaseProc ksUpperCaseProc(TksUpperCase Mode);
// An upper-cased copy made on a private buffer. The result has the length of Text
// whatever the routine does beyond the terminator.
String ksUpperCaseCopy(StringView Text, TksUpperCaseProc Proc);
inline String ksUpperCaseCopy(StringView Text, TksUpperCase Mode) {
    return ksUpperCaseCopy(Text, ksUpperCaseProc(Mode));
}

// ---------------------------------------------------------------------------------------
// The text form: "key=n1,n2,...," lines.

// Splits a line at its last "=" (numbers never hold one, so keys holding "=" survive).
// False when the line has no "=".
bool ksSplitIniLine(StringView Line, StringView& Key, StringView& Values);
// Replaces the contents of IniStrings by Lines inside one update bracket (closed on errors).
void ksReplaceIniStrings(TStrings* IniStrings, const std::vector<String>& Lines);
// Replaces the contents of IniStrings (nothing when null) by one "name=values" line per
// entry 0 .. Count-1. NameOf gives the entry's name (raising when it has no text form),
// AppendValues its values; an error leaves IniStrings as it was.
void ksSaveIniLines(TStrings* IniStrings, int Count, const std::function<String(int)>& NameOf,
                    const std::function<void(int, String&)>& AppendValues);

// Reads the comma-terminated numbers after the separator, one at a time.
class TksIniValues {
public:
    explicit TksIniValues(StringView Values) : fText(Values) {}
    // The field up to the next "," or the end, through StrToInt (EConvertError for an
    // empty or malformed field); the field and its "," count as read either way.
    int32_t Next();
    // The text not read yet (empty after the last comma of a well-formed line).
    StringView Rest() const { return fText.substr(fPos); }

private:
    StringView fText;
    size_t fPos = 0;
};

// Appends "<n>," to Line.
void ksAppendIniValue(String& Line, int64_t Value);

// Calls Add with the name and values of each line of IniStrings (none when null) that has
// an "="; other lines are skipped.
void ksForEachIniLine(TStrings* IniStrings, const std::function<void(StringView Key, TksIniValues& Values)>& Add);

// The attributes both key lists give an entry, as both forms hold them in this order:
// options, style, context, cursor, background, foreground.
void ksAppendIniAttributes(String& Line, const TKeywordInfo& Info);
TKeywordInfo ksReadIniAttributes(TksIniValues& Values);
// The streamed form. The options travel in a word whose bit 7 marks the layout with the
// extra fields (the options never use it); OptionsWord receives that word as read.
void ksWriteAttributes(TWriter* Writer, const TKeywordInfo& Info);
TKeywordInfo ksReadAttributes(TReader* Reader, int32_t& OptionsWord);

// ---------------------------------------------------------------------------------------

class TKeywordList : public TStrings {
public:
    TKeywordList();
    ~TKeywordList() override;

    // --- string-list protocol ---
    String Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const String& S) override;  // same as setKeywords
    void Insert(int Index, const String& S) override;
    void Delete(int Index) override;
    void Clear() override;
    // An entry moves with its string, attributes and all.
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

    // --- text form ---
    // Replaces the entries by the lines of IniStrings (null loads nothing). A malformed
    // number raises EConvertError; the entries of the lines before it stay.
    virtual void LoadFromIniStrings(TStrings* IniStrings);
    // Replaces the lines of IniStrings (null: nothing happens) by one line per entry.
    // Raises EKeyListError, naming the entry and leaving IniStrings as it was, when an
    // entry cannot be represented.
    virtual void SaveToIniStrings(TStrings* IniStrings);

    // --- entries ---
    String getKeywords(int Index) const { return Get(Index); }
    void setKeywords(int Index, const String& Value);
    int AddKeyWord(const String& KeyWord, TWordOptions Options, TKestoFontStyles Style, int32_t ContextNumber,
                   TCursor Cursor, TColor Backgnd, TColor Foregnd);
    TKeywordInfo getKeyInfo(int Index) const;
    // Replaces the attributes; Scope, Priority and Extra become 0.
    void setKeyInfo(int Index, const TKeywordInfo& wi);
    // The entry list (TKeyInfoLen pointers), created if absent. After changing entries
    // through it, refresh with BeginUpdate/EndUpdate.
    TList* getKeyList();
    TList* KeyList() { return getKeyList(); }
    // Entry Index, range-checked.
    TKeyInfoLen* KeyInfoLen(int Index) const;

    // --- summaries and settings ---
    TWordOptions GlobalWordOptions() const { return fGWOptions; }
    int32_t LongestKeyword() const { return fLongestKeyword; }
    TksUpperCase UpperCaseType() const { return fUpperCaseType; }
    void setUpperCaseType(TksUpperCase Value);
    void SetUpperCaseType(TksUpperCase Value) { setUpperCaseType(Value); }
    bool ResetKeywords() const { return fResetKeywords; }
    void SetResetKeywords(bool Value) { fResetKeywords = Value; }
    bool Updating() const { return fUpdating; }

    // --- streamed property "Strings" ---
    void ReadData(TReader* Reader);
    void WriteData(TWriter* Writer);

protected:
    void SetUpdateState(bool Updating) override;
    // Recomputes the derived data now, unless an update bracket is open.
    void Refresh() { SetUpdateState(fUpdating); }
    // Adds the entry of one text-form line (key and the values after the separator).
    // Derived lists read further values here.
    virtual int AddIniEntry(const String& Key, TksIniValues& Values);
    // Appends the values of entry Index to its text-form line (after "key=").
    virtual void AppendIniValues(int Index, String& Line) const;

private:
    TList& Entries();
    void CheckIndex(int Index) const;
    void RecomputeDerived();
    void FreeEntries();

    std::unique_ptr<TList> fKeyList;
    TWordOptions fGWOptions{woMatchCase};
    bool fUpdating = false;
    TksUpperCase fUpperCaseType = ksuAscii;
    bool fResetKeywords = false;
    int32_t fLongestKeyword = 0;
};

}  // namespace kesto
