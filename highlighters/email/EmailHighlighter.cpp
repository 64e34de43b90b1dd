/*
 * Recognises quoted paragraphs by the quote characters they start with and styles each whole
 * paragraph by its quote depth. A quote is held as a pair of dynamic codes: FindStart inserts the
 * opening one at offset 0, and FindStop the closing one at the paragraph's end, bringing back the
 * record that was in force before. The first ksQuoteLevels section indexes from SSBase belong to
 * the quote levels, so whatever is not a quote goes to the base class with SSBase moved up by that
 * amount. Changes to the quote properties and highlights reapply the keys only at design time.
 */
#include "highlighters/email/EmailHighlighter.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {
// Dereferences ParExtra() unchecked, so k must stay below the paragraph's code count, as the loop
// in FindStop ensures.
DynInfoRec& CodeAt(ParInfo& Par, int32_t k) { return Par.ParExtra()->DynCodes[size_t(k)]; }
}  // namespace

TEmailHighlighter::TEmailHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fContext = 4096;
    const TColor fore[ksQuoteLevels] = {0x8000, 255, 0xFF0000, 0x800080, 0x800000};
    for (int i = 0; i < ksQuoteLevels; ++i) {
        auto h = std::make_unique<THighlightInfo>();
        h->SetBackground(clNone);
        h->SetForeground(fore[i]);
        // Attached after the colours are set, so construction itself does not run HighlightChange.
        h->OnChange = [this](TObject* S) { HighlightChange(S); };
        fHighlights[size_t(i)] = std::move(h);
    }
}

// The handlers capture this, so they are detached before the members are destroyed.
TEmailHighlighter::~TEmailHighlighter() {
    for (auto& h : fHighlights) h->OnChange = nullptr;
}

void TEmailHighlighter::setQuoteChars(const String& Value) {
    if (Value == fQuoteChars) return;
    fQuoteChars = Value;
    if (Designing()) ReApplyKeys();
}

void TEmailHighlighter::setUnwrapQuotedText(bool Value) {
    if (Value == fUnwrapQuotedText) return;
    fUnwrapQuotedText = Value;
    if (Designing()) ReApplyKeys();
}

void TEmailHighlighter::HighlightChange(TObject*) {
    if (Designing()) ReApplyKeys();
}

// Each quote character adds a level and takes at most one following space with it. With '>' as a
// quote character, "> > Hi" gives Level 1 and KeyLen 4; text without a prefix gives Level -1 and
// KeyLen 0.
void TEmailHighlighter::ScanQuote(PCChar Text, int32_t Len, int32_t& Level, int32_t& KeyLen) {
    int32_t levels = 0, n = 0;
    while (n < Len && fQuoteChars.find(Text[n]) != String::npos) {
        ++levels;
        ++n;
        if (n < Len && Text[n] == u' ') ++n;
    }
    Level = levels - 1;
    KeyLen = n;
    if (OnGetQuoteLevel) {
        // The paragraph's text is not zero-terminated in the store: hand over a copy.
        const String copy(Text, size_t(Len));
        try {
            OnGetQuoteLevel(this, copy.c_str(), Level, KeyLen);
        } catch (...) {
            // A handler that raises leaves the scan's own answer.
            Level = levels - 1;
            KeyLen = n;
        }
    }
    // The prefix lies inside the paragraph whatever a handler says.
    KeyLen = std::clamp(KeyLen, 0, Len);
}

// The early return leaves an unchanged paragraph's formatted state alone; only a real change of
// the wrap flag clears kspFormatted.
void TEmailHighlighter::MarkWrap(TParagraphsList* L, int32_t ParNb, bool NoWrap) {
    pParInfo p = L->getParPointers(ParNb);
    if (p->ParState.Contains(kspNoWrap) == NoWrap) return;
    if (NoWrap)
        p->ParState.Include(kspNoWrap);
    else
        p->ParState.Exclude(kspNoWrap);
    p->ParState.Exclude(kspFormatted);
}

bool TEmailHighlighter::FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    Start->RightOfDyn();
    bool found = false;
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t parNb = Start->ParNumber();
    const bool atParStart = Start->ParOffset() == 0;
    if (Active() && atParStart) {
        const DynInfoRec in = Start->DynAttr();
        // A quote may open only in the highlighter's own scope or over a code of lower priority;
        // otherwise j stays -1 and no quote is found.
        const bool scopeOk = DynToContext(in) == fScope || GetPriority(in, SSBase + ksQuoteLevels) < fPriority;
        pParInfo par = L->getParPointers(parNb);
        const int32_t len = GetParLength(*par);
        int32_t j = -1, n = 0;
        if (scopeOk) ScanQuote(par->ParText, len, j, n);
        if (j >= 0) {
            found = true;
            // Deeper quotes share the last level's style, and the index stays inside fHighlights.
            j = std::min(j, ksQuoteLevels - 1);
            // ScanQuote may have run a user handler, so the paragraph pointer is fetched again.
            par = L->getParPointers(parNb);
            const int32_t startDyn = std::min(Start->DynNb(), GetDynCount(*par));
            const int32_t c = DynToLevel(in);
            if (c + 1 > 0)
                if (DynInfoRec* b = ksCodeBefore(L, parNb, startDyn)) b->StopKLen = 0;
            // The codes under the prefix go.
            if (par->ParExtra()) {
                auto& codes = par->ParExtra()->DynCodes;
                const int32_t e = ksFirstCodeAfter(*par, n);
                if (e > startDyn) codes.erase(codes.begin() + startDyn, codes.begin() + e);
            }
            const THighlightInfo* h = fHighlights[size_t(j)].get();
            // Starting from the record in force keeps the key indexes of the enclosing sections.
            // The quote takes the next slot: with c = 0 it becomes level 1, slot 1 gets its key
            // and slots 2 to 15 are cleared.
            DynInfoRec r = in;
            r.DynStyle = uint8_t((h->Style().Bits() & 0x0F) | ksDynLevelRecord);
            r.Level = int8_t(c + 1);
            if (!in.IsActive()) r.CollpsLevel = 0;
            r.CollpsState = {};
            r.Backgnd = ksDynColor(h->Background());
            r.Foregnd = ksDynColor(h->Foreground());
            r.Cursor = h->Cursor();
            r.Context = fContext + j;
            for (int32_t l = c + 2; l < 16; ++l) r.KeyIndex[l] = 0;
            if (c < 0)
                for (int32_t l = 0; l < 16; ++l) r.KeyIndex[l] = 0;
            // FindStop decodes this index back to the quote level, and relies on section keys
            // being negative.
            r.KeyIndex[c + 1] = ksSSKeyIndex(SSBase + j);
            r.StartKlen = uint16_t(n);
            r.StopKLen = 0;
            r.DynOffset = 0;
            // ParExtra() may still be null up to here, so this must precede the dereference below.
            ksReserveCodes(*par, 1);
            auto& codes = par->ParExtra()->DynCodes;
            codes.insert(codes.begin() + startDyn, r);
            ksPlaceNav(Stop, L, parNb, n, ksFirstCodeAfter(*par, n));
            ksPlaceNav(Start, L, parNb, 0, startDyn);
        }
    }
    // A quote is found only at a paragraph start, so calls from further inside leave the wrap flag
    // alone, while a start without a quote restores wrapping.
    if (fUnwrapQuotedText && (found || atParStart)) MarkWrap(L, parNb, found);
    if (found) return true;
    return TCustomExtHighlighter::FindStart(Start, Stop, SSBase + ksQuoteLevels);
}

bool TEmailHighlighter::FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    if (c < 0) return false;
    const int16_t v = r.KeyIndex[std::min(c, 15)];
    const int32_t d = ksSSEntryOf(v) - SSBase;
    // Only an innermost section that is one of this highlighter's quotes is closed here.
    if (!Active() || v >= 0 || d < 0 || d >= ksQuoteLevels)
        return TCustomExtHighlighter::FindStop(Start, Stop, SSBase + ksQuoteLevels);
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t parNb = Start->ParNumber();
    pParInfo par = L->getParPointers(parNb);
    const int32_t len = GetParLength(*par);
    // A quote ends only at its paragraph's end.
    if (Stop->ParNumber() != parNb || Stop->ParOffset() < len) return false;
    // The record in force before the quote's opening code comes back.
    const int32_t cnt = GetDynCount(*par);
    int32_t open = -1;
    for (int32_t k = 0; k < cnt; ++k) {
        const DynInfoRec& x = CodeAt(*par, k);
        if (DynToLevel(x) == c && x.KeyIndex[c] == v) {
            open = k;
            break;
        }
    }
    // If the opening code is not in this paragraph, the paragraph's starting record is restored
    // instead.
    DynInfoRec close = open >= 0 ? ksRecordBefore(*par, open) : *GetStartDynAttrib(*par);
    close.StartKlen = 0;
    close.DynOffset = len;
    ksReserveCodes(*par, 1);
    auto& codes = par->ParExtra()->DynCodes;
    // The closing code goes behind codes at smaller offsets and never before Start's own position.
    const int32_t at = std::max(ksFirstCodeAtOrAfter(*par, len), std::min(Start->DynNb(), cnt));
    codes.insert(codes.begin() + at, close);
    ksPlaceNav(Stop, L, parNb, len, at + 1);
    return true;
}

void TEmailHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TEmailHighlighter;
    // The setter narrows to 16 bits; the default repeats the constructor's fContext and must
    // change with it.
    List.AddInteger<H>(
        u"ContextNum", [](H* h) { return h->ContextNum(); }, [](H* h, int32_t v) { h->SetContextNum(int16_t(v)); },
        4096);
    List.AddString<H>(
        u"QuoteChars", [](H* h) { return h->QuoteChars(); }, [](H* h, const String& v) { h->setQuoteChars(v); },
        NoDefault);
    // Published names count from 1, the highlight array from 0.
    List.AddPersistent<H>(u"QuoteLevel1", [](H* h) -> TPersistent* { return h->getQuoteLevelHighlight(0); });
    List.AddPersistent<H>(u"QuoteLevel2", [](H* h) -> TPersistent* { return h->getQuoteLevelHighlight(1); });
    List.AddPersistent<H>(u"QuoteLevel3", [](H* h) -> TPersistent* { return h->getQuoteLevelHighlight(2); });
    List.AddPersistent<H>(u"QuoteLevel4", [](H* h) -> TPersistent* { return h->getQuoteLevelHighlight(3); });
    List.AddPersistent<H>(u"QuoteLevel5", [](H* h) -> TPersistent* { return h->getQuoteLevelHighlight(4); });
    List.AddBool<H>(
        u"UnwrapQuotedText", [](H* h) { return h->UnwrapQuotedText(); },
        [](H* h, bool v) { h->setUnwrapQuotedText(v); }, false);
    List.AddMethod(u"OnGetQuoteLevel");
    List.AddPersistent<H>(u"Keywords", [](H* h) -> TPersistent* { return h->Keywords(); });
    List.AddPersistent<H>(u"StartStopKeys", [](H* h) -> TPersistent* { return h->StartStopKeys(); });
    // A component that is not a TKestoHighlighter becomes null in the cast, so the setter receives
    // null.
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
    List.AddInteger<H>(
        u"Scope", [](H* h) { return h->Scope(); }, [](H* h, int32_t v) { h->SetScope(v); }, 0);
    List.AddInteger<H>(
        u"Priority", [](H* h) { return h->Priority(); }, [](H* h, int32_t v) { h->SetPriority(v); }, 0);
}

void RegisterEmailHighlighter() {
    RegisterComponentClass(u"TEmailHighlighter", [](TComponent* Owner) { return new TEmailHighlighter(Owner); });
}

}  // namespace kesto
