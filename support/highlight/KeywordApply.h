// Keyword application: finds the control's keywords between two navigators and marks each
// occurrence with a dynamic attribute, only where the zone in force is open to keywords.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/highlight/KeywordAutomaton.h"
#include "support/store/MemoBase.h"
#include "support/store/Records.h"

namespace kesto {

class TKestoNavigator;
class TKeywordList;
class IksHighlightHost;

// One occurrence found in a paragraph: keyword index, offset in the paragraph, length.
struct TksKeywordMatch {
    int32_t Key;
    int32_t Offset;
    int32_t Length;
    friend bool operator==(const TksKeywordMatch&, const TksKeywordMatch&) = default;
};

// One search window of a paragraph (characters W0 .. W0 + M - 1).
struct TksKeywordWindow {
    PCChar ParText = nullptr;  // the paragraph's real characters
    int32_t ParLen = 0;
    int32_t W0 = 0;
    int32_t M = 0;
    int32_t F = 0;  // only occurrences ending at or after F are looked for (without ResetKeywords)
    int32_t L = 0;  // occurrences must start at or before L
    PCChar Up = nullptr;  // upper-cased window (M units), or null when every keyword matches case
    // Per window index: 0 open, 1 closed to keywords, 2 open but an attribute boundary stands
    // just before it that no occurrence may cross. Null: all open.
    const uint8_t* Blocked = nullptr;
    bool ResetKeywords = false;
    const TksCharSet* Delimiters = nullptr;
};

// The keywords of one list compiled into two automata (match-case keywords over the text,
// the others over the upper-cased text). The result of Search equals a left-to-right
// plain search per keyword in list order, where each accepted occurrence claims its
// characters so that no later keyword or occurrence can use them, and a candidate
// rejected by the whole-word test resumes the search one keyword length further on.
class TksKeywordMatcher {
public:
    // Whether the compiled keywords still describe List (same keywords, lengths, options
    // and laid-or-not states).
    bool Describes(TKeywordList* List) const;
    void Build(TKeywordList* List);
    // Appends the occurrences of Window to Out, keyword by keyword, each left to right.
    void Search(const TksKeywordWindow& Window, std::vector<TksKeywordMatch>& Out);

private:
    struct KeyRec {
        String Pattern;
        int32_t Len = 0;
        uint8_t Options = 0;
        bool Laid = false;  // ContextNumber not 0 and KeyLen > 0
        bool Bordered = false;  // a proper prefix equals a suffix: occurrences may overlap
        // Whole-word, and a candidate failing the whole-word test cannot hide another (see
        // MayHideOccurrences): it is dropped when found, and the key's occurrences are
        // looked for at word starts only.
        bool Prefilter = false;
    };
    static bool MayHideOccurrences(const KeyRec& Key, const TksCharSet& Dels);
    // Sorts the keys into the four searches for the delimiters Dels.
    void Group(const TksCharSet& Dels);
    std::vector<KeyRec> fKeys;
    // Keywords that may begin anywhere, scanned at every position; prefiltered whole-word
    // keywords, whose occurrences begin words, walked from the word starts only.
    TKeywordAutomaton fCase;
    TKeywordAutomaton fNoCase;
    TKeywordTrie fCaseWords;
    TKeywordTrie fNoCaseWords;
    bool fGrouped = false;
    TksCharSet fGroupedFor;
    std::vector<uint8_t> fCaseKind, fNoCaseKind;  // per code unit, see TKeywordTrie::ScanWords
    TksAsciiKinds fCaseAscii, fNoCaseAscii;
    std::vector<uint64_t> fCandidates;  // key << 32 | window index
    std::vector<uint64_t> fSpans;       // start << 32 | end of each candidate
    std::vector<uint8_t> fClaimed;
};

// The matcher for a list, rebuilt only when the list changed. Module-wide and not
// reentrant, like the rest of the engine.
TksKeywordMatcher& kssKeywordMatcher(TKeywordList* List);

// Keyword application over ranges of one control; prepares the list's matcher once.
class TksKeywordPass {
public:
    explicit TksKeywordPass(TKestoMemoBase* Memo);
    ~TksKeywordPass();
    TksKeywordPass(const TksKeywordPass&) = delete;
    TksKeywordPass& operator=(const TksKeywordPass&) = delete;
    // The highlighter's turn, then the control's keywords between Start and Stop. Start
    // never moves past the first position changed (it moves back to it when an occurrence
    // was laid before it); Stop ends at or after the end of every occurrence laid.
    void Run(TKestoNavigator* Start, TKestoNavigator* Stop);
    // Run over the whole of paragraph ParNb.
    void ApplyToParagraph(int32_t ParNb);

private:
    // Searches the window W0 .. W1 of paragraph ParNb for occurrences ending at or after F
    // and starting at or before L (see TksKeywordWindow) into fMatches; false when none.
    // Skippable: the paragraph is closed at the range's start and nothing changes after it.
    bool SearchParagraph(int32_t ParNb, int32_t W0, int32_t F, int32_t L, int32_t W1, bool Skippable);
    bool LayDirect(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid);
    void AfterLaying(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid, int32_t End);
    // fMatches of paragraph ParNb laid one at a time, in batches.
    void LayMatches(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid);
    void LayBatch(int32_t ParNb, size_t From, size_t To, TKestoNavigator* Start, TKestoNavigator* Stop,
                  int32_t& FirstLaid);

    TKestoMemoBase* fMemo;
    IksHighlightHost* fHost;
    TKeywordList* fList;
    TksKeywordMatcher* fMatcher = nullptr;
    std::vector<TksKeywordMatch> fMatches;
    std::vector<uint32_t> fOrder;  // fMatches by offset
    // Laid over by whole-paragraph runs, for one drop of the navigators' caches at the end.
    int32_t fStaleFrom = INT32_MAX;
    int32_t fStaleTo = -1;
    std::vector<uint8_t> fBlocked;
    // Working navigators of ApplyToParagraph, bound to the control while the pass lives.
    std::unique_ptr<TKestoNavigator> fParStart, fParStop;
};

// Keyword application between two navigators of one control (Start <= Stop).
void ApplyKeywordsListP(TKestoNavigator* Start, TKestoNavigator* Stop);

// A record is open to keywords when it is not active, has context 0, or (with
// ResetKeywords) marks a keyword occurrence.
bool ksOpenToKeywords(const DynInfoRec& Rec, bool ResetKeywords);

}  // namespace kesto
