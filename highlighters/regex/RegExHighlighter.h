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

// Told once for each pattern that is left out: Index is the keyword, Message why.
using TPatternErrorEvent = std::function<void(TObject* Sender, int32_t Index, const String& Message)>;

class TRegExHighlighter : public TExtHighlighter {
public:
    explicit TRegExHighlighter(TComponent* AOwner);
    ~TRegExHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    // Every re-parse covers whole paragraphs: a match may depend on any part of one.
    bool FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase, int32_t SSBase) override;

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

    TPatternErrorEvent OnPatternError;

    void GetPublishedProperties(TPropList& List) override;

private:
    bool KeysCurrent() const;
    void LeaveOut(int32_t Index, const String& Message);
    bool WholeWordAt(const ParInfo& Par, int32_t Pos, int32_t Len) const;
    int32_t ApplyInParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase);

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
};

void RegisterRegExHighlighter();

}  // namespace kesto
