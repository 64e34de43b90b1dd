// The start-stop key list: delimiter pairs that open and close sections of text, with
// the attributes laid over each section, its .ini text form and its streamed property
// "Keys".
#pragma once

#include <cstdint>
#include <memory>

#include "support/highlight/KeywordList.h"
#include "support/store/Records.h"

namespace kesto {

enum TssOption : uint8_t { ssoParStop, ssoDelStop, ssoCollapsible };
using TssOptions = Set<TssOption, uint8_t>;

// One pair. Records live in the list's blocks and never move; only the list creates and
// destroys them.
struct StartStopInfo {
    TKeywordInfo Attributes;
    // Comparison forms, zero-terminated: upper-cased with the list's mode unless
    // woMatchCase is set. StopKey is an empty string when the pair has no stop key.
    std::unique_ptr<Char[]> StartKey;
    std::unique_ptr<Char[]> StopKey;
    int16_t StartLen = 0;  // 0: an empty start key, which never opens a section
    int16_t StopLen = 0;   // 0: no stop key; with ssoParStop the section ends at the paragraph end
    // Largest StartLen among this pair and the pairs before it whose start key begins
    // with this one's.
    int16_t StartCheckLen = 0;
    String StartKeyStr;  // as entered
    String StopKeyStr;
    int32_t Scope = 0;
    int32_t Priority = 0;
    int32_t Extra = 0;
    // First pair before this one with the same comparison start key and the same options
    // byte; -1 if none.
    int16_t Previous = -1;
    TssOptions ssOptions;
    // Derived by the parser from woWholeWordsOnly and the delimiters while DelChecked is false.
    bool StartRightCheck = false;
    bool StartLeftCheck = false;
    bool StopRightCheck = false;
    bool StopLeftCheck = false;
};
using pStartStopInfo = StartStopInfo*;

class TStartStopKeyList : public TDynArray2 {
public:
    // Extra travels in the stream packed as Extra x 16 + ssOptions in 32 bits.
    static constexpr int32_t MinStreamedExtra = -(1 << 27);
    static constexpr int32_t MaxStreamedExtra = (1 << 27) - 1;

    TStartStopKeyList();
    ~TStartStopKeyList() override;

    // Frees every pair; the summary of options is reset, the longest key lengths are not.
    void Clear();
    // Lowering releases the pairs beyond; raising adds empty pairs (no keys, Previous -1).
    void SetCount(int32_t n) override;
    // Records hold owned strings: they are made only by AddStartStopKey.
    int32_t Add(const void* Item) = delete;

    // Appends a pair and returns its index. Raises EKeyListError for a key longer than
    // 32767 code units or a 32769th pair.
    int AddStartStopKey(const String& StartKey, const String& StopKey, TWordOptions Options,
                        TKestoFontStyles Style, int32_t ContextNumber, TCursor Cursor, TColor Backgnd,
                        TColor Foregnd, bool EndAtPar);

    // Pair Index, range-checked (ERangeError "List index out of bounds"). The parsers step
    // from pair to pair through it: pairs beyond one block do not follow in memory.
    pStartStopInfo Items(int32_t Index) const { return static_cast<pStartStopInfo>(GetPointer(Index)); }

    // A copy of every pair of another start-stop list, all fields included.
    void Assign(TPersistent* Source) override;

    TksUpperCase UpperCaseType() const { return fUpperCaseType; }
    // Rebuilds the comparison keys of the pairs without woMatchCase, then Previous and
    // StartCheckLen of every pair (their equalities depend on the folding).
    void setUpperCaseType(TksUpperCase Value);
    void SetUpperCaseType(TksUpperCase Value) { setUpperCaseType(Value); }
    TWordOptions GlobalWordOptions() const { return fGWOpt; }
    int16_t LongestStartKey() const { return fLongestStartKey; }
    int16_t LongestStopKey() const { return fLongestStopKey; }
    bool DelChecked() const { return fDelChecked; }
    void SetDelChecked(bool Value) { fDelChecked = Value; }

    // --- text form ---
    // Replaces the pairs by the lines of IniStrings (null loads nothing). A malformed
    // number raises EConvertError; the pairs of the lines before it stay.
    virtual void LoadFromIniStrings(TStrings* IniStrings);
    // Replaces the lines of IniStrings (null: nothing happens) by one line per pair.
    // Raises EKeyListError, naming the pair and leaving IniStrings as it was, when a pair
    // cannot be represented (a start key holding "|", a key holding a line break).
    virtual void SaveToIniStrings(TStrings* IniStrings);

    // --- streamed property "Keys" ---
    void DefineProperties(TFiler* Filer) override;
    void ReadData(TReader* Reader);
    // Raises EKeyListError before writing anything when an Extra lies outside
    // MinStreamedExtra .. MaxStreamedExtra.
    void WriteData(TWriter* Writer);

protected:
    // Adds the pair of one text-form line; derived lists read further values here.
    virtual int AddIniEntry(const String& StartKey, const String& StopKey, TksIniValues& Values);
    // Appends the values of pair Index to its text-form line (after "start|stop=").
    virtual void AppendIniValues(int Index, String& Line) const;

private:
    void DestroyRecords(int32_t From, int32_t To);
    void SetKeys(StartStopInfo& e, bool Fold);
    // Previous and StartCheckLen of pair i from the pairs before it.
    void LinkEntry(int32_t i);

    TksUpperCase fUpperCaseType = ksuAscii;
    TWordOptions fGWOpt;
    int16_t fLongestStartKey = 0;
    int16_t fLongestStopKey = 0;
    bool fDelChecked = false;
};

}  // namespace kesto
