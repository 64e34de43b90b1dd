// FindTextP and TKestoMemo::FindTxt: the paragraph-by-paragraph search behind Find, Find next
// and Replace.

#include "memo/Find.h"

#include <algorithm>

#include "memo/Memo.h"

namespace kesto {

namespace {

// What one search looks for and how occurrences are accepted.
struct TksSearch {
    StringView Pattern;
    bool WholeWords = false;
    const TksCharSet* Delims = nullptr;

    bool IsDelimiter(Char c) const { return (*Delims)[c > 254 ? 255 : c]; }

    // An occurrence at i counts with whole words only when delimiters (or the paragraph's
    // ends) stand on both sides.
    bool Counts(StringView Text, size_t i) const {
        if (!WholeWords) return true;
        const size_t End = i + Pattern.size();
        return (i == 0 || IsDelimiter(Text[i - 1])) && (End == Text.size() || IsDelimiter(Text[End]));
    }

    // The first counting occurrence starting at From or later; npos when none.
    size_t First(StringView Text, size_t From) const {
        for (size_t i = Text.find(Pattern, From); i != StringView::npos; i = Text.find(Pattern, i + 1))
            if (Counts(Text, i)) return i;
        return StringView::npos;
    }

    // The last counting occurrence starting before Limit; npos when none. Scanning from the
    // end keeps repeated backward steps through one long paragraph linear.
    size_t LastBefore(StringView Text, size_t Limit) const {
        if (Limit == 0 || Text.size() < Pattern.size()) return StringView::npos;
        size_t i = Text.rfind(Pattern, Limit - 1);
        while (i != StringView::npos) {
            if (Counts(Text, i)) return i;
            if (i == 0) break;
            i = Text.rfind(Pattern, i - 1);
        }
        return StringView::npos;
    }
};

// Paragraph ParNb as searched: its own text, or its upper-cased form without match case.
StringView SearchedText(TKestoMemo* M, int32_t ParNb, bool MatchCase) {
    ParInfo* P = M->IParList()->getParPointers(ParNb);
    const int32_t L = GetParLength(*P);
    if (L == 0 || !P->ParText) return StringView();
    const PCChar Text = MatchCase ? P->ParText : M->GetUpText(P, ParNb, 0, L);
    return StringView(Text, size_t(L));
}

TKestoMemo* AsMemo(TObject* Memo) {
    auto* M = dynamic_cast<TKestoMemo*>(Memo);
    if (!M) throw EKestoMemoError(String(ksNotAKestoMemoMsg));
    return M;
}

}  // namespace

bool FindTextP(TObject* Memo, const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly,
               bool Global) {
    TKestoMemo* M = AsMemo(Memo);
    // An empty text would "match" everywhere without moving; it finds nothing.
    if (Text.empty() || M->ParagraphCount() == 0) return false;
    const String Pattern = MatchCase ? Text : ksUpperCaseCopy(Text, M->UpperCaseType());
    const TksSearch S{Pattern, WholeWordsOnly, &M->Delimiters()};

    const int32_t Last = M->ParagraphCount() - 1;
    int32_t Par = Global ? (GoForward ? 0 : Last) : M->SelPar();
    // With Global the paragraph's start (forward) or end (backward), else the caret's offset.
    size_t From = GoForward ? 0 : StringView::npos;
    if (!Global) From = size_t(std::max(0, M->SelStart() - M->getParsOffset(Par)));

    int32_t FoundPar = -1;
    size_t FoundAt = StringView::npos;
    if (GoForward) {
        for (; Par <= Last && FoundPar < 0; ++Par, From = 0) {
            const StringView T = SearchedText(M, Par, MatchCase);
            if (From > T.size()) continue;
            FoundAt = S.First(T, From);
            if (FoundAt != StringView::npos) FoundPar = Par;
        }
    } else {
        for (; Par >= 0 && FoundPar < 0; --Par, From = StringView::npos) {
            const StringView T = SearchedText(M, Par, MatchCase);
            FoundAt = S.LastBefore(T, std::min(From, T.size()));
            if (FoundAt != StringView::npos) FoundPar = Par;
        }
    }
    if (FoundPar < 0) return false;

    const int32_t Start = M->getParsOffset(FoundPar) + int32_t(FoundAt);
    const int32_t Len = int32_t(Pattern.size());
    if (GoForward) {
        // The match selected with the caret at its end, so the next call goes on from there.
        M->SetSelLength(0);
        M->SetSelStart(Start + Len);
        M->SetSelLength(-Len);
    } else {
        M->SetSelStart(Start);
        M->SetSelLength(Len);
    }
    M->ScrollInView();
    return true;
}

bool TKestoMemo::FindTxt(const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global) {
    return FindTextP(this, Text, GoForward, MatchCase, WholeWordsOnly, Global);
}

}  // namespace kesto
