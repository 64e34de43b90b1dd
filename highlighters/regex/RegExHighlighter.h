// The regular-expression highlighter: every keyword of its list is a pattern, and each
// match in a paragraph is laid with that keyword's attributes. An invalid pattern, or one
// that runs into the search limits, is reported once and left out; painting goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtHighlighter.h"

namespace kesto {

class TRegExpr;

// Told once for each pattern that is left out: Index is the keyword (or -1 - N for pair N),
// Message why.
using TPatternErrorEvent = std::function<void(TObject* Sender, int32_t Index, const String& Message)>;

class TRegExHighlighter : public TExtHighlighter {
public:
    explicit TRegExHighlighter(TComponent* AOwner);
    ~TRegExHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    // Every re-parse covers whole paragraphs: a match may depend on any part of one.
    bool FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase, int32_t SSBase) override;
    // With RegExStartStop the start and stop keys of the pairs are patterns too.
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    // Builds the pair patterns now; invalid ones are reported and their pairs left out.
    void AcquireSS();

    // Builds the keyword patterns now; invalid ones are reported and left out.
    void AcquireKeys();
    // Builds the patterns and raises ERegExpr for the first invalid one, naming its keyword:
    // for the application to call once it has set its patterns.
    void CheckPatterns();
    void InvalidateKeys();
    // "keyword N: message" for every pattern left out since the patterns were last built.
    const std::vector<String>& PatternErrors() const { return fErrors; }

    bool ExtendedSyntax() const { return fExtendedSyntax; }
    void SetExtendedSyntax(bool V);
    bool GreedyStyle() const { return fGreedyStyle; }
    void SetGreedyStyle(bool V);
    bool RussianAlphaChars() const { return fRussianAlphaChars; }
    void SetRussianAlphaChars(bool V);
    bool RegExStartStop() const { return fRegExStartStop; }
    void SetRegExStartStop(bool V);

    TPatternErrorEvent OnPatternError;

    void GetPublishedProperties(TPropList& List) override;

private:
    bool KeysCurrent() const;
    void LeaveOut(int32_t Index, const String& Message);
    bool WholeWordAt(const ParInfo& Par, int32_t Pos, int32_t Len) const;
    int32_t ApplyInParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase);
    bool SSCurrent() const;
    void SetOptions(TRegExpr& RE, TWordOptions Options) const;
    void ReportPair(int32_t Index, const String& Message);
    // The first non-empty match of pair J's start pattern at or after paragraph offset From
    // in Text (searched from Base on); false when none.
    bool NextStart(int32_t J, PCChar Text, int32_t Len, int32_t Base, int32_t From, int32_t& At, int32_t& MatchLen);
    bool OpenSection(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase, int32_t J, int32_t P, int32_t M);

    struct TPattern {
        std::unique_ptr<TRegExpr> RE;
        bool Usable = false;
    };
    std::vector<TPattern> fKeysRE;
    struct TMatch {
        int32_t Key, Pos, Len;
    };
    std::vector<TMatch> fFound;
    bool fKeysAcquired = false;
    uint64_t fKeysGeneration = 0;
    std::vector<String> fErrors;
    bool fExtendedSyntax = false;
    bool fGreedyStyle = true;
    bool fRussianAlphaChars = false;
    bool fRegExStartStop = false;
    struct TPairPatterns {
        std::unique_ptr<TRegExpr> Start, Stop;
        bool Usable = false;
    };
    std::vector<TPairPatterns> fSSRE;
    bool fSSAcquired = false;
};

void RegisterRegExHighlighter();

}  // namespace kesto
