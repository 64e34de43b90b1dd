#include "highlighters/regex/RegExHighlighter.h"

#include <algorithm>
#include <climits>

#include "platform/controls/RegExpr.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {
String Num(int32_t N) { return Utf8ToString(std::to_string(N)); }
}  // namespace

TRegExHighlighter::TRegExHighlighter(TComponent* AOwner) : TExtHighlighter(AOwner) {}

TRegExHighlighter::~TRegExHighlighter() = default;

bool TRegExHighlighter::KeysCurrent() const {
    return fKeysAcquired && fKeysGeneration == Keywords()->Generation() &&
           fKeysRE.size() == size_t(Keywords()->GetCount());
}

void TRegExHighlighter::LeaveOut(int32_t Index, const String& Message) {
    fKeysRE[size_t(Index)].Usable = false;
    const String line = u"keyword " + Num(Index) + u": " + Message;
    fErrors.push_back(line);
    if (OnPatternError) {
        try {
            OnPatternError(this, Index, Message);
        } catch (...) {
            // A report must not end the parse it comes from.
        }
    }
}

void TRegExHighlighter::AcquireKeys() {
    TExtKeywordList* L = Keywords();
    const int n = L->GetCount();
    fKeysRE.resize(size_t(n));
    fErrors.clear();
    for (int i = 0; i < n; ++i) {
        TPattern& p = fKeysRE[size_t(i)];
        if (!p.RE) p.RE = std::make_unique<TRegExpr>();
        const TKeyInfoLen* e = L->KeyInfoLen(i);
        try {
            p.RE->SetExpression(String());
            p.RE->SetModifierI(!e->BasicPart.Options.Contains(woMatchCase));
            p.RE->SetModifierX(fExtendedSyntax);
            p.RE->SetModifierR(fRussianAlphaChars);
            p.RE->SetModifierG(fGreedyStyle);
            p.RE->SetExpression(e->KeywordOrg);
            p.Usable = true;
        } catch (const ERegExpr& x) {
            LeaveOut(i, x.Message());
        }
    }
    fKeysGeneration = L->Generation();
    fKeysAcquired = true;
}

void TRegExHighlighter::CheckPatterns() {
    AcquireKeys();
    if (!fErrors.empty()) throw ERegExpr(fErrors.front());
}

void TRegExHighlighter::InvalidateKeys() {
    fKeysAcquired = false;
    DesignChanged();
}

void TRegExHighlighter::SetExtendedSyntax(bool V) {
    if (V == fExtendedSyntax) return;
    fExtendedSyntax = V;
    InvalidateKeys();
}

void TRegExHighlighter::SetGreedyStyle(bool V) {
    if (V == fGreedyStyle) return;
    fGreedyStyle = V;
    InvalidateKeys();
}

void TRegExHighlighter::SetRussianAlphaChars(bool V) {
    if (V == fRussianAlphaChars) return;
    fRussianAlphaChars = V;
    InvalidateKeys();
}

bool TRegExHighlighter::FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t, int32_t) {
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t p0 = Start->ParNumber(), p1 = Stop->ParNumber();
    ksPlaceNav(Start, L, p0, 0, 0);
    pParInfo par = L->getParPointers(p1);
    const int32_t len = GetParLength(*par);
    ksPlaceNav(Stop, L, p1, len, ksFirstCodeAfter(*par, len));
    return true;
}

bool TRegExHighlighter::WholeWordAt(const ParInfo& Par, int32_t Pos, int32_t Len) const {
    const int32_t len = GetParLength(Par);
    PCChar t = Par.ParText;
    if (Pos > 0 && !fDelimiters[ksChar(t[Pos - 1])]) return false;
    if (Pos + Len < len && !fDelimiters[ksChar(t[Pos + Len])]) return false;
    return true;
}

// Lays the matches of every pattern in one paragraph; the smallest offset laid, or
// INT32_MAX when nothing was.
int32_t TRegExHighlighter::ApplyInParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(ParNb);
    const int32_t len = GetParLength(*par);
    if (len == 0) return INT32_MAX;
    // Every match is found before anything is laid: laying never changes the text, but it
    // may move the paragraph's records.
    PCChar text = par->ParText;
    std::vector<TMatch>& found = fFound;
    found.clear();
    const int n = int(fKeysRE.size());
    for (int i = 0; i < n; ++i) {
        TPattern& p = fKeysRE[size_t(i)];
        if (!p.Usable) continue;
        const bool whole = Keywords()->KeyInfoLen(i)->BasicPart.Options.Contains(woWholeWordsOnly);
        for (bool ok = p.RE->Exec(text, len); ok; ok = p.RE->ExecNext()) {
            const int32_t m = p.RE->MatchLen(0), at = p.RE->MatchPos(0) - 1;
            // An empty match would leave two codes at one offset.
            if (m <= 0 || at < 0 || at + m > len) continue;
            if (whole && !WholeWordAt(*par, at, m)) continue;
            found.push_back({i, at, m});
        }
        if (p.RE->LimitHit()) LeaveOut(i, u"the search stopped at the match limit; the pattern is left out");
    }
    int32_t first = INT32_MAX;
    for (const TMatch& m : found)
        if (LayKeyword(Memo, ParNb, m.Key, m.Pos, m.Len, KeywordBase)) first = std::min(first, m.Pos);
    return first;
}

void TRegExHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    TksHandlerGuard guard(this);
    TKestoMemoBase* memo = Start->KMemo();
    if (Active() && Keywords()->GetCount() > 0) {
        if (!KeysCurrent()) AcquireKeys();
        TksNavBinding bind({fNav1, fNav2}, memo);
        TParagraphsList* L = memo->IParList();
        const int32_t p0 = Start->ParNumber(), p1 = std::max(p0, Stop->ParNumber());
        const int32_t startOff = Start->ParOffset(), stopOff = Stop->ParOffset();
        for (int32_t pn = p0; pn <= p1; ++pn) {
            const int32_t first = ApplyInParagraph(memo, pn, KeywordBase);
            if (first == INT32_MAX) continue;
            pParInfo par = L->getParPointers(pn);
            InvalidateNavs(memo->INavigators(), par->StartOffset + first, pn);
            const int32_t len = GetParLength(*par);
            if (pn == p0)
                ksPlaceNav(Start, L, pn, std::min(startOff, len), ksFirstCodeAfter(*par, std::min(startOff, len)));
            if (pn == Stop->ParNumber() || pn == p1)
                if (Stop->ParNumber() == pn)
                    ksPlaceNav(Stop, L, pn, std::min(stopOff, len), ksFirstCodeAfter(*par, std::min(stopOff, len)));
        }
    }
    if (SubHighlighter()) SubHighlighter()->ApplyKeywordsList(Start, Stop, KeywordBase + Keywords()->GetCount());
}

void TRegExHighlighter::GetPublishedProperties(TPropList& List) {
    TExtHighlighter::GetPublishedProperties(List);
    using H = TRegExHighlighter;
    List.AddBool<H>(
        u"ExtendedSyntax", [](H* h) { return h->ExtendedSyntax(); }, [](H* h, bool v) { h->SetExtendedSyntax(v); },
        false);
    List.AddBool<H>(
        u"GreedyStyle", [](H* h) { return h->GreedyStyle(); }, [](H* h, bool v) { h->SetGreedyStyle(v); }, true);
    List.AddBool<H>(
        u"RussianAlphaChars", [](H* h) { return h->RussianAlphaChars(); },
        [](H* h, bool v) { h->SetRussianAlphaChars(v); }, false);
    List.AddMethod(u"OnPatternError");
}

void RegisterRegExHighlighter() {
    RegisterComponentClass(u"TRegExHighlighter", [](TComponent* Owner) { return new TRegExHighlighter(Owner); });
}

}  // namespace kesto
