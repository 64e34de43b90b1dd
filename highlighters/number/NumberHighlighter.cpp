#include "highlighters/number/NumberHighlighter.h"

#include <algorithm>
#include <climits>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

bool IsHexDigit(Char c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool IsDigit(Char c) {
    return c >= u'0' && c <= u'9';
}

// Whether T[0 .. N-1] holds a '0'..'9' or a '$', eight characters at a time where the
// machine has SSE2.
bool HasDigitOrDollar(PCChar T, int32_t N) {
    int32_t o = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(u'0'), nine = _mm_set1_epi16(9), dollar = _mm_set1_epi16(u'$');
    auto hits = [&](int32_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + at));
        // x - '0' <= 9 unsigned: the saturating difference with 9 is 0.
        const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(x, zero), nine), _mm_setzero_si128());
        return _mm_movemask_epi8(_mm_or_si128(digit, _mm_cmpeq_epi16(x, dollar))) != 0;
    };
    for (; o + 8 <= N; o += 8)
        if (hits(o)) return true;
    // The rest read as the last eight characters (those before it were looked at already).
    if (N >= 8) return o < N && hits(N - 8);
#endif
    for (; o < N; ++o)
        if (IsDigit(T[o]) || T[o] == u'$') return true;
    return false;
}

// The first index from From on, before N, where T holds a '0'..'9' or a '$' (N for none).
int32_t FirstDigitOrDollar(PCChar T, int32_t From, int32_t N) {
    int32_t o = From;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(u'0'), nine = _mm_set1_epi16(9), dollar = _mm_set1_epi16(u'$');
    for (; o + 8 <= N; o += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + o));
        const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(x, zero), nine), _mm_setzero_si128());
        const unsigned bits = unsigned(_mm_movemask_epi8(_mm_or_si128(digit, _mm_cmpeq_epi16(x, dollar))));
        if (bits != 0) return o + int32_t(__builtin_ctz(bits) >> 1);
    }
#endif
    for (; o < N; ++o)
        if (IsDigit(T[o]) || T[o] == u'$') return o;
    return N;
}

}  // namespace

TNumberHighlighter::TNumberHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fContext = 3000;
    fForegnd = 255;
}

void TNumberHighlighter::SetCTypeHex(bool Value) {
    if (Value == fCTypeHex) return;
    fCTypeHex = Value;
    DesignChanged();
}

bool TNumberHighlighter::OkContext(const DynInfoRec& Rec) {
    int32_t scope = 0;
    if (Rec.IsActive()) scope = DynToLevel(Rec) < 0 ? -32768 : Rec.Context;
    const bool ok = scope == fScope || fPriority > 0;
    return AskQuery(int16_t(std::clamp<int32_t>(scope, INT16_MIN, INT16_MAX)), ok);
}

bool TNumberHighlighter::IsNumber(PCChar t, int32_t n) const {
    if (n <= 0) return false;
    if (t[0] == u'$') return std::all_of(t + 1, t + n, IsHexDigit);
    if (fCTypeHex && n >= 2 && t[0] == u'0' && t[1] == u'x')
        return std::all_of(t + 2, t + n, IsHexDigit);
    return std::all_of(t, t + n, IsDigit);
}

void TNumberHighlighter::LayNumber(TKestoMemoBase* Memo, int32_t ParNb, int32_t From, int32_t To,
                                   int32_t KeywordBase) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(ParNb);
    const int32_t a = ksFirstCodeAfter(*par, From);
    const DynInfoRec cur = ksRecordBefore(*par, a);
    const int32_t c = DynToLevel(cur);
    if (c >= ksMaxDynLevel) return;
    const int32_t e0 = ksFirstCodeAtOrAfter(*par, To), e1 = ksFirstCodeAfter(*par, To);
    if (e1 - e0 > 1)
        for (int32_t k = e0; k < e1; ++k)
            if (ksIsProtectedCode(*par, k)) return;
    const int32_t keepStopKLen = cur.StopKLen;
    if (c >= 0)
        if (DynInfoRec* b = ksCodeBefore(L, ParNb, a)) b->StopKLen = 0;
    DynInfoRec r = cur;
    auto style = uint8_t(fStyle.Bits() & 0x0F);
    if (fAltFont) style |= 0x20;
    r.DynStyle = uint8_t(style | ksDynLevelRecord);
    r.Level = int8_t(c + 1);
    r.Backgnd = fBackgnd == clNone ? -1 : fBackgnd;
    r.Foregnd = fForegnd == clNone ? -1 : fForegnd;
    r.Context = fContext;
    r.Cursor = 0;
    r.CollpsState = {};
    for (int32_t l = c + 2; l < 16; ++l) r.KeyIndex[l] = 0;
    r.KeyIndex[c + 1] = int16_t(KeywordBase);
    r.StartKlen = r.StopKLen = uint16_t(To - From);
    ksLayInParagraph(*par, From, a, To, r, L->fTextLen, c >= 0 ? keepStopKLen : -1);
}

void TNumberHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                                           int32_t KeywordBase) {
    TksHandlerGuard guard(this);
    TKestoMemoBase* memo = Start->KMemo();
    TParagraphsList* L = memo->IParList();
    // The control hands over single paragraphs; a longer range is taken paragraph by paragraph.
    const int32_t p0 = Start->ParNumber(), p1 = std::max(p0, Stop->ParNumber());
    const int32_t startOff = Start->ParOffset(), stopOff = Stop->ParOffset();
    bool any = false;
    for (int32_t pn = p0; pn <= p1; ++pn)
        any = ApplyInParagraph(memo, pn, pn == p0 ? startOff : 0,
                               pn == p1 ? stopOff : GetParLength(*L->getParPointers(pn)),
                               KeywordBase) ||
              any;
    if (!any) return;
    for (TKestoNavigator* n : {Start, Stop}) {
        const int32_t pn = n->ParNumber();
        pParInfo par = L->getParPointers(pn);
        const int32_t o = std::min(n->ParOffset(), GetParLength(*par));
        ksPlaceNav(n, L, pn, o, ksFirstCodeAfter(*par, o));
    }
}

bool TNumberHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb,
                                                  int32_t KeywordBase) {
    if (typeid(*this) != typeid(TNumberHighlighter)) return false;
    TksHandlerGuard guard(this);
    ApplyInParagraph(Memo, ParNb, 0, GetParLength(*Memo->IParList()->getParPointers(ParNb)), KeywordBase);
    return true;
}

bool TNumberHighlighter::ApplyInParagraph(TKestoMemoBase* memo, int32_t parNb, int32_t StartOff,
                                          int32_t StopOff, int32_t KeywordBase) {
    TParagraphsList* L = memo->IParList();
    pParInfo par = L->getParPointers(parNb);
    const int32_t len = GetParLength(*par);
    PCChar t = par->ParText;
    if (!fDelByteValid || fDelByteFor != fDelimiters) {
        fDelByte.assign(65536, fDelimiters[255] ? 1 : 0);
        for (int c = 0; c < 255; ++c) fDelByte[size_t(c)] = fDelimiters[size_t(c)] ? 1 : 0;
        fDelByteFor = fDelimiters;
        fDelByteValid = true;
    }
    const uint8_t* del = fDelByte.data();
    auto isDel = [&](int32_t o) { return del[t[o]] != 0; };

    // From the start of the word that touches Start.
    int32_t p = std::max(0, std::min(StartOff, len) - 1);
    while (p > 0 && !isDel(p - 1)) --p;
    const int32_t end = std::min(len, std::min(StopOff, len) + 1);
    // Every number holds a digit or a '$' (its words may reach past end, to len at most):
    // most lines hold neither, and are done with one plain pass.
    if (!ksEngineTestSwitches.HighlighterGeneralOnly && !HasDigitOrDollar(t + p, len - p)) return false;

    // Numbers are found first and laid afterwards: laying moves the codes the walk reads.
    std::vector<std::pair<int32_t, int32_t>> found;
    if ((!OnQueryHilit || OnQueryHilit.target<TNumbersAtScopeZero>()) &&
        !ksEngineTestSwitches.HighlighterGeneralOnly)
        FindByDigits(*par, p, end, found);
    else
        FindByCodes(*par, p, end, found);
    if (found.empty()) return false;
    for (auto [a, b] : found) LayNumber(memo, parNb, a, b, KeywordBase);
    par = L->getParPointers(parNb);
    InvalidateNavs(memo->INavigators(), par->StartOffset, parNb);
    return true;
}

// The numbers of the words that start at From .. End - 1 (From at a word's start), walking
// word by word and code by code, asking OkContext at every code passed.
void TNumberHighlighter::FindByCodes(const ParInfo& Par, int32_t From, int32_t End,
                                     std::vector<std::pair<int32_t, int32_t>>& Found) {
    const ParInfo* par = &Par;
    const int32_t len = GetParLength(*par), end = End;
    PCChar t = par->ParText;
    const uint8_t* del = fDelByte.data();
    auto isDel = [&](int32_t o) { return del[t[o]] != 0; };
    auto& found = Found;
    int32_t p = From;
    const int32_t cnt = GetDynCount(*par);
    int32_t j = ksFirstCodeAfter(*par, p);
    bool ok = OkContext(ksRecordBefore(*par, j));
    while (p < end) {
        while (p < end && isDel(p)) ++p;
        if (p >= end) break;
        while (j < cnt && par->ParExtra()->DynCodes[size_t(j)].DynOffset <= p) {
            ++j;
            ok = OkContext(ksRecordBefore(*par, j));
        }
        if (!ok) {
            // Jump to the next code; the word it falls in is not a number.
            if (j >= cnt || par->ParExtra()->DynCodes[size_t(j)].DynOffset >= end) break;
            p = par->ParExtra()->DynCodes[size_t(j)].DynOffset;
            ++j;
            ok = OkContext(ksRecordBefore(*par, j));
            while (j < cnt && par->ParExtra()->DynCodes[size_t(j)].DynOffset <= p) {
                ++j;
                ok = OkContext(ksRecordBefore(*par, j));
            }
            // A word the code cuts is no number; one that begins at the code is examined.
            if (p > 0 && !isDel(p - 1))
                while (p < len && !isDel(p)) ++p;
            continue;
        }
        int32_t e = p;
        while (e < len && !isDel(e)) ++e;
        const int32_t nextCode =
            j < cnt ? par->ParExtra()->DynCodes[size_t(j)].DynOffset : INT32_MAX;
        if (nextCode >= e && IsNumber(t + p, e - p)) found.emplace_back(p, e);
        p = e;
    }
}

// What FindByCodes finds, when OkContext's answer depends on the record alone (no handler,
// or TNumbersAtScopeZero): a number is a word that begins with a digit or a '$', under a
// record OkContext accepts, with no code inside it; so the walk jumps from one such
// character to the next and looks at the codes only there.
void TNumberHighlighter::FindByDigits(const ParInfo& Par, int32_t From, int32_t End,
                                      std::vector<std::pair<int32_t, int32_t>>& Found) {
    const int32_t len = GetParLength(Par), cnt = GetDynCount(Par);
    PCChar t = Par.ParText;
    const uint8_t* del = fDelByte.data();
    int32_t p = From, j = ksFirstCodeAfter(Par, From);
    while (p < End) {
        const int32_t q = FirstDigitOrDollar(t, p, End);
        if (q >= End) break;
        if (del[t[q]]) {
            p = q + 1;
            continue;
        }
        int32_t e = q + 1;
        while (e < len && !del[t[e]]) ++e;
        p = e;
        // A word that began before q began otherwise: no number.
        if (q > 0 && !del[t[q - 1]]) continue;
        while (j < cnt && Par.ParExtra()->DynCodes[size_t(j)].DynOffset <= q) ++j;
        const int32_t nextCode = j < cnt ? Par.ParExtra()->DynCodes[size_t(j)].DynOffset : INT32_MAX;
        if (nextCode >= e && IsNumber(t + q, e - q) && OkContext(ksRecordBefore(Par, j)))
            Found.emplace_back(q, e);
    }
}

void TNumberHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TNumberHighlighter;
    List.AddBool<H>(
        u"AltFont", [](H* h) { return h->AltFont(); }, [](H* h, bool v) { h->SetAltFont(v); },
        false);
    List.AddColor<H>(
        u"Background", [](H* h) { return h->Background(); },
        [](H* h, TColor v) { h->SetBackground(v); }, clNone);
    List.AddInteger<H>(
        u"ContextNum", [](H* h) { return h->ContextNum(); },
        [](H* h, int32_t v) { h->SetContextNum(int16_t(v)); }, 3000);
    List.AddBool<H>(
        u"CTypeHex", [](H* h) { return h->CTypeHex(); }, [](H* h, bool v) { h->SetCTypeHex(v); },
        false);
    List.AddColor<H>(
        u"Foreground", [](H* h) { return h->Foreground(); },
        [](H* h, TColor v) { h->SetForeground(v); }, 255);
    List.AddString<H>(
        u"Separators", [](H* h) { return h->Separators(); },
        [](H* h, const String& v) { h->SetSeparators(v); }, NoDefault);
    List.AddSet<H>(
        u"Style", [](H* h) { return h->Style(); }, [](H* h, TFontStyles v) { h->SetStyle(v); },
        {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"}, 0);
    List.AddInteger<H>(
        u"Scope", [](H* h) { return h->Scope(); }, [](H* h, int32_t v) { h->SetScope(v); }, 0);
    List.AddInteger<H>(
        u"Priority", [](H* h) { return h->Priority(); }, [](H* h, int32_t v) { h->SetPriority(v); },
        0);
    List.AddMethod(u"OnQueryHilit");
}

void RegisterNumberHighlighter() {
    RegisterComponentClass(u"TNumberHighlighter",
                           [](TComponent* Owner) { return new TNumberHighlighter(Owner); });
}

}  // namespace kesto
