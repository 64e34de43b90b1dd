// The replace step of the replace action. Replace All makes progress by construction: every
// search after a replacement starts beside it (after it going forward, before it going
// backward) and never over the whole text again, so a replacement that holds the find text
// is never found anew.

#include "companions/SearchReplace.h"

#include "platform/rtl/UpdateGuard.h"
#include "support/highlight/KeywordList.h"

namespace kesto {

namespace {

struct TksReplaceRun {
    TKestoMemo* M;
    const String& FindText;
    const String& ReplaceText;
    bool Down, MatchCase, Whole, All;

    bool Find(bool Global) { return M->FindTxt(FindText, Down, MatchCase, Whole, Global); }

    // Replaces the selection and leaves the caret beside the replacement on the side the
    // search goes on from; returns that side's position.
    int32_t ReplaceSelection() {
        const int32_t Start = std::min(M->SelStart(), M->SelStart() + M->SelLength());
        M->SetSelText(ReplaceText);
        const int32_t Bound = Down ? Start + int32_t(ReplaceText.size()) : Start;
        M->SetSelStart(Bound);
        return Bound;
    }

    // The next occurrence wholly outside what was replaced so far (Bound: the side the search
    // goes on from). Going backward, an occurrence that begins before the replacement but
    // reaches into it was made by the replacement: the search steps over it.
    bool FindBeyond(int32_t Bound) {
        while (Find(false)) {
            const int32_t a = std::min(M->SelStart(), M->SelStart() + M->SelLength());
            const int32_t b = a + int32_t(FindText.size());
            if (Down ? a >= Bound : b <= Bound) return true;
            if (Down) return false;  // cannot happen: a forward search starts at the caret
            M->SetSelStart(a);
        }
        return false;
    }
};

}  // namespace

bool ksSelectionMatches(TKestoMemo* Memo, const String& FindText, TFindOptions Options) {
    if (FindText.empty() || Memo->SelLength() == 0 || Memo->ColumnBlockSelection()) return false;
    const String Sel = Memo->SelText();
    if (Sel.size() != FindText.size()) return false;
    if (Options.Contains(frMatchCase)) {
        if (Sel != FindText) return false;
    } else if (ksUpperCaseCopy(Sel, Memo->UpperCaseType()) != ksUpperCaseCopy(FindText, Memo->UpperCaseType())) {
        return false;
    }
    if (!Options.Contains(frWholeWord)) return true;
    // Whole words: delimiters or the paragraph's ends on both sides.
    const int32_t Start = std::min(Memo->SelStart(), Memo->SelStart() + Memo->SelLength());
    const int32_t Par = Memo->GetParFromOffset(Start);
    const String Text = Memo->getParString(Par);
    const size_t a = size_t(Start - Memo->getParsOffset(Par)), b = a + Sel.size();
    if (b > Text.size()) return false;
    const auto Delim = [&](Char c) { return Memo->Delimiters()[c > 254 ? 255 : c]; };
    return (a == 0 || Delim(Text[a - 1])) && (b == Text.size() || Delim(Text[b]));
}

TksReplaceResult ksReplaceText(TKestoMemo* Memo, const String& FindText, const String& ReplaceText,
                               TFindOptions Options, bool FindFirst) {
    TksReplaceResult R;
    if (Memo->ReadOnly() || Memo->DisplayOnly()) {
        R.Refused = true;
        return R;
    }
    if (FindText.empty()) return R;
    TksReplaceRun Run{Memo,
                      FindText,
                      ReplaceText,
                      Options.Contains(frDown),
                      Options.Contains(frMatchCase),
                      Options.Contains(frWholeWord),
                      Options.Contains(frReplaceAll)};
    {
        TUpdateGuard Lock(Memo);
        int32_t Bound = -1;
        if (ksSelectionMatches(Memo, FindText, Options)) {
            Bound = Run.ReplaceSelection();
            ++R.Replaced;
            if (!Run.All) {
                R.Found = Run.Find(false);
                Bound = -1;
            }
        }
        if (Run.All || R.Replaced == 0) {
            // Over the whole text only when nothing was replaced yet.
            R.Found = Bound < 0 ? Run.Find(FindFirst) : Run.FindBeyond(Bound);
            while (R.Found) {
                Bound = Run.ReplaceSelection();
                ++R.Replaced;
                if (!Run.All) break;
                R.Found = Run.FindBeyond(Bound);
            }
        }
    }
    Memo->ScrollInView();
    return R;
}

}  // namespace kesto
