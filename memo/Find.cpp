// FindTextP and TKestoMemo::FindTxt: the paragraph-by-paragraph search behind Find, Find next
// and Replace.

#include "memo/Find.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memo/Memo.h"
#include "support/highlight/DynStyles.h"

namespace kesto {

namespace {

inline Char AsciiUpper(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - (u'a' - u'A')) : c; }

// The first unit in [b, e) equal to A or B (e when none). Most lines are short, so the
// vector loop only pays for long ones; the scalar loop serves the rest.
const Char* ScanFor(const Char* b, const Char* e, Char A, Char B) {
#if defined(__SSE2__)
    const __m128i VA = _mm_set1_epi16(short(A)), VB = _mm_set1_epi16(short(B));
    for (; e - b >= 8; b += 8) {
        const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const int Mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(X, VA), _mm_cmpeq_epi16(X, VB)));
        if (Mask) return b + (__builtin_ctz(unsigned(Mask)) >> 1);
    }
#endif
    for (; b < e; ++b)
        if (*b == A || *b == B) return b;
    return e;
}

// The first unit in [b, e) equal to A0 or B0 and followed by A1 or B1 (e when none); the unit
// after e - 1 is read. Two units filter out most candidates of a common first letter. Without
// a second case (A0 == B0, A1 == B1: Exact) half the comparisons go.
template <bool Exact>
const Char* ScanFor2(const Char* b, const Char* e, Char A0, Char B0, Char A1, Char B1) {
#if defined(__SSE2__)
    const __m128i VA0 = _mm_set1_epi16(short(A0)), VB0 = _mm_set1_epi16(short(B0));
    const __m128i VA1 = _mm_set1_epi16(short(A1)), VB1 = _mm_set1_epi16(short(B1));
    for (; e - b >= 8; b += 8) {
        const __m128i X0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i X1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
        __m128i First = _mm_cmpeq_epi16(X0, VA0), Second = _mm_cmpeq_epi16(X1, VA1);
        if constexpr (!Exact) {
            First = _mm_or_si128(First, _mm_cmpeq_epi16(X0, VB0));
            Second = _mm_or_si128(Second, _mm_cmpeq_epi16(X1, VB1));
        }
        const int Mask = _mm_movemask_epi8(_mm_and_si128(First, Second));
        if (Mask) return b + (__builtin_ctz(unsigned(Mask)) >> 1);
    }
#endif
    for (; b < e; ++b)
        if ((*b == A0 || *b == B0) && (b[1] == A1 || b[1] == B1)) return b;
    return e;
}

// What one search looks for and how occurrences are accepted. With AsciiFold the text is
// compared through the a-z upper-casing directly, without an upper-cased copy.
struct TksSearch {
    StringView Pattern;
    bool WholeWords = false;
    const TksCharSet* Delims = nullptr;
    bool AsciiFold = false;

    bool SameAt(const Char* p) const {
        const size_t m = Pattern.size();
        if (!AsciiFold) return std::char_traits<Char>::compare(p + 1, Pattern.data() + 1, m - 1) == 0;
        size_t k = 1;
        while (k < m && AsciiUpper(p[k]) == Pattern[k]) ++k;
        return k == m;
    }
    // The other case of a pattern letter that a-z folding also matches.
    Char Lower(Char c) const { return (AsciiFold && c >= u'A' && c <= u'Z') ? Char(c + (u'a' - u'A')) : c; }
    bool MatchAt(const Char* p) const { return (AsciiFold ? AsciiUpper(*p) : *p) == Pattern[0] && SameAt(p); }

    // The next occurrence (before any whole-word test) at From or later; npos when none.
    size_t Next(StringView Text, size_t From) const {
        const size_t m = Pattern.size();
        if (m > Text.size()) return StringView::npos;
        const Char P0 = Pattern[0], L0 = Lower(P0);
        const Char* const Base = Text.data();
        const Char* const Last = Base + (Text.size() - m) + 1;  // one past the last start
        if (m >= 2) {
            const Char P1 = Pattern[1], L1 = Lower(P1);
            const bool Exact = P0 == L0 && P1 == L1;
            for (const Char* p = Base + From; p < Last; ++p) {
                p = Exact ? ScanFor2<true>(p, Last, P0, L0, P1, L1) : ScanFor2<false>(p, Last, P0, L0, P1, L1);
                if (p == Last) break;
                if (SameAt(p)) return size_t(p - Base);
            }
            return StringView::npos;
        }
        for (const Char* p = Base + From; p < Last; ++p) {
            p = ScanFor(p, Last, P0, L0);
            if (p == Last) break;
            if (SameAt(p)) return size_t(p - Base);
        }
        return StringView::npos;
    }

    // The last occurrence starting at MaxStart or earlier; npos when none.
    size_t Prev(StringView Text, size_t MaxStart) const {
        if (Pattern.size() > Text.size()) return StringView::npos;
        if (!AsciiFold) return Text.rfind(Pattern, MaxStart);
        for (size_t i = std::min(MaxStart, Text.size() - Pattern.size()) + 1; i-- > 0;)
            if (MatchAt(Text.data() + i)) return i;
        return StringView::npos;
    }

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
        for (size_t i = Next(Text, From); i != StringView::npos; i = Next(Text, i + 1))
            if (Counts(Text, i)) return i;
        return StringView::npos;
    }

    // The last counting occurrence starting before Limit; npos when none. Scanning from the
    // end keeps repeated backward steps through one long paragraph linear.
    size_t LastBefore(StringView Text, size_t Limit) const {
        if (Limit == 0 || Text.size() < Pattern.size()) return StringView::npos;
        size_t i = Prev(Text, Limit - 1);
        while (i != StringView::npos) {
            if (Counts(Text, i)) return i;
            if (i == 0) break;
            i = Prev(Text, i - 1);
        }
        return StringView::npos;
    }
};

// Paragraph ParNb as searched: its own text, or its upper-cased form without match case.
StringView SearchedText(TKestoMemo* M, int32_t ParNb, bool OwnText) {
    ParInfo* P = M->IParList()->ParAt(ParNb);  // in range: the loops stay inside the list
    const int32_t L = GetParLength(*P);
    if (L == 0 || !P->ParText) return StringView();
    const PCChar Text = OwnText ? P->ParText : M->GetUpText(P, ParNb, 0, L);
    return StringView(Text, size_t(L));
}

// The match's paragraph is known: both ends of the selection, made empty first, are put at its
// start, so that setting the selection next moves them inside the paragraph instead of
// locating the positions in the whole text. Nothing reads them in between.
void PlaceSelectionOn(TKestoMemo* M, int32_t ParNb) {
    M->SetSelLength(0);
    TParagraphsList* L = M->IParList();
    ksPlaceNav(M->SelStartNav(), L, ParNb, 0, 0);
    ksPlaceNav(M->SelStopNav(), L, ParNb, 0, 0);
}

TKestoMemo* AsMemo(TObject* Memo) {
    auto* M = dynamic_cast<TKestoMemo*>(Memo);
    if (!M) throw EKestoMemoError(String(ksNotAKestoMemoMsg));
    return M;
}

bool FindIn(TKestoMemo* M, const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global) {
    // An empty text would "match" everywhere without moving; it finds nothing.
    if (Text.empty() || M->ParagraphCount() == 0) return false;
    const String Pattern = MatchCase ? Text : ksUpperCaseCopy(Text, M->UpperCaseType());
    // The a-z upper-casing is applied while comparing; other routines search upper-cased copies.
    const bool AsciiFold = !MatchCase && M->UpperCaseType() == ksuAscii;
    const bool OwnText = MatchCase || AsciiFold;
    const TksSearch S{Pattern, WholeWordsOnly, &M->Delimiters(), AsciiFold};

    const int32_t Last = M->ParagraphCount() - 1;
    int32_t Par = Global ? (GoForward ? 0 : Last) : M->SelPar();
    // With Global the paragraph's start (forward) or end (backward), else the caret's offset.
    size_t From = GoForward ? 0 : StringView::npos;
    if (!Global) From = size_t(std::max(0, M->SelStart() - M->getParsOffset(Par)));

    int32_t FoundPar = -1;
    size_t FoundAt = StringView::npos;
    if (GoForward) {
        for (; Par <= Last && FoundPar < 0; ++Par, From = 0) {
            const StringView T = SearchedText(M, Par, OwnText);
            if (From > T.size()) continue;
            FoundAt = S.First(T, From);
            if (FoundAt != StringView::npos) FoundPar = Par;
        }
    } else {
        for (; Par >= 0 && FoundPar < 0; --Par, From = StringView::npos) {
            const StringView T = SearchedText(M, Par, OwnText);
            FoundAt = S.LastBefore(T, std::min(From, T.size()));
            if (FoundAt != StringView::npos) FoundPar = Par;
        }
    }
    if (FoundPar < 0) return false;

    const int32_t Start = M->getParsOffset(FoundPar) + int32_t(FoundAt);
    const int32_t Len = int32_t(Pattern.size());
    PlaceSelectionOn(M, FoundPar);
    if (GoForward) {
        // The match selected with the caret at its end, so the next call goes on from there.
        M->SetSelStart(Start + Len);
        M->SetSelLength(-Len);
    } else {
        M->SetSelStart(Start);
        M->SetSelLength(Len);
    }
    M->ScrollInView();
    return true;
}

}  // namespace

bool FindTextP(TObject* Memo, const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global) {
    return FindIn(AsMemo(Memo), Text, GoForward, MatchCase, WholeWordsOnly, Global);
}

// The control is known: no cast per call in a loop of finds.
bool TKestoMemo::FindTxt(const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global) {
    return FindIn(this, Text, GoForward, MatchCase, WholeWordsOnly, Global);
}

}  // namespace kesto
