/*
 * Builds the control base around its paragraph store and keeps the registered navigators valid
 * when that store changes. The navigators sit as raw pointers in one shared list, which the
 * destructor, InvalidateNavigators and AdjustNavigators walk, each allowing for null entries.
 * Freeing a navigator can change that list, so loops that free do not iterate over it directly.
 * The remaining methods read counts from the store, merge static and dynamic styles, and take in
 * font measures.
 */
#include "support/store/MemoBase.h"

#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

void kssReleaseScratchNavs(TKestoMemoBase* Memo);  // Navigator.cpp

TksCharSet ksCharSet(StringView Chars) {
    TksCharSet Result;
    for (Char c : Chars) Result.set(ksChar(c));
    return Result;
}

TKestoMemoBase::TKestoMemoBase(TComponent* AOwner)
    : TCustomControl(AOwner), fParagraphs(std::make_unique<TParagraphsList>()) {
    // The control keeps at least one paragraph at all times.
    ParInfo Empty;
    Empty.ParState = {kspOwnTextBuffer};
    fParagraphs->Add(&Empty);
    fParagraphs->fTrueLineCount = 1;
    fParagraphs->fVisibleLineCount = 1;
    // During construction this virtual call runs the version of this class, so an override in a
    // derived control is not reached.
    SetDelimiters(ksCharSet(u"\t $%&,./:;<=>"));
    fOptions = {ksoPutExtraSpaces, ksoWrapCaret, ksoInsertKeyActive, ksoWideOverwriteCaret, ksoAutoScrollBars};
}

TKestoMemoBase::~TKestoMemoBase() {
    kssReleaseScratchNavs(this);
    // Every registered navigator is freed; it is detached first so that it does not
    // unregister, but its OnFree still runs. One at a time from the end, because an OnFree
    // handler may free other navigators of this control.
    while (fNavigators.Count() > 0) {
        auto* Nav = static_cast<TKestoNavigator*>(fNavigators.Last());
        // Removed before the null check, so that an empty entry also shortens the list and the
        // loop ends.
        fNavigators.Delete(fNavigators.Count() - 1);
        if (!Nav) continue;
        Nav->SetKMemo(nullptr);
        delete Nav;
    }
    fParagraphs->CleanUp();
}

void TKestoMemoBase::InvalidateNavigators(int32_t Pos) {
    for (void* Item : fNavigators.List()) {
        if (!Item) continue;
        auto* Nav = static_cast<TKestoNavigator*>(Item);
        Nav->Invalidate();
        Nav->SetPos(Pos);
    }
}

void TKestoMemoBase::AdjustNavigators(const TKestoNavigator* Start, const TKestoNavigator* Stop, int32_t OldStart,
                                      int32_t OldStop, int32_t OldStopPar, int32_t LengthChange, int32_t ParChange) {
    // A snapshot, because freeing a navigator (and whatever its OnFree does) changes the list.
    const std::vector<void*> Navs = fNavigators.List();
    for (void* Item : Navs) {
        auto* Nav = static_cast<TKestoNavigator*>(Item);
        // An earlier deletion may have freed this entry of the snapshot, so the pointer is looked
        // up in the live list before anything is read through it.
        if (!Nav || Nav == Start || Nav == Stop || fNavigators.IndexOf(Nav) < 0) continue;
        const int32_t Pos = Nav->Pos();
        if (Pos < OldStart) continue;  // records before the change do not move
        if (Pos > OldStop) {
            const int32_t NewPos = Pos + LengthChange;
            if (!Nav->IsLocated()) {
                Nav->SetPos(NewPos);
                continue;
            }
            // The store already holds the new text, so the cached paragraph number is shifted
            // before the lookup.
            const int32_t OldParNb = Nav->CachedParNb();
            const int32_t ParNb = OldParNb + ParChange;
            pParInfo P = fParagraphs->getParPointers(ParNb);
            // Text before the navigator changed within this paragraph, so its offset is recomputed
            // and its attribute and line become -1; later paragraphs keep all three.
            if (OldParNb == OldStopPar)
                Nav->SetLocation(P, ParNb, NewPos - P->StartOffset, NewPos, -1, -1);
            else
                Nav->SetLocation(P, ParNb, Nav->CachedOffset(), NewPos, Nav->CachedDynNb(), Nav->CachedParLine());
            continue;
        }
        // For an old range 10..14, a navigator at 10 survives without AdjustRight and one at 14
        // survives with it. A pure insertion (OldStart equal to OldStop) frees none.
        const bool Free = Nav->FreeOnDelete() && (Nav->AdjustRight() ? Pos < OldStop : Pos > OldStart);
        if (Free)
            delete Nav;
        else
            Nav->Assign(Nav->AdjustRight() ? Stop : Start);
    }
}

int32_t TKestoMemoBase::CharCount() const { return fParagraphs->fTextLen; }
int32_t TKestoMemoBase::ParagraphCount() const { return fParagraphs->Count(); }
int32_t TKestoMemoBase::LineCount() const { return fParagraphs->fTrueLineCount; }

bool TKestoMemoBase::StaticFormat() const { return fParagraphs->fStaticFormat; }
void TKestoMemoBase::SetStaticFormat(bool Value) { fParagraphs->fStaticFormat = Value; }

void TKestoMemoBase::SetDelimiters(const TksCharSet& Value) {
    fDelimiters = Value;
    fDelimiters.set(10);
    fDelimiters.set(13);
}

TKestoFontStyles TKestoMemoBase::AttrToExtFontStyles(TKestoFontStyles StaticAttrib, uint16_t DynAttrib) const {
    if (DynAttrib & ksDynActive) {
        // For example, 0x99 gives 0x81, while 0x89 gives 0x09.
        const uint8_t Low = uint8_t(DynAttrib & 0xFF);
        // Strike-out and highlight together mark the special underline (bit 7).
        const uint8_t Mask = (Low & 0x18) == 0x18 ? 0xA7 : 0x3F;
        return TKestoFontStyles::FromBits(uint8_t(Low & Mask));
    }
    // XOR makes a code the font already has switch that style off: 0x01 with 0x01 gives 0.
    return TKestoFontStyles::FromBits(uint8_t(StaticAttrib.Bits() ^ (ControlFontStyle().Bits() & 0x0F)));
}

void TKestoMemoBase::SetFontMetrics(int32_t LineHeight, int32_t LineBase, int32_t SpaceWidth,
                                    int32_t MaxOneShotChars) {
    // Height and character count are kept at 1 or more; base line and space width are stored as
    // given.
    fLineHeight = LineHeight < 1 ? 1 : LineHeight;
    fLineBase = LineBase;
    fSpaceWidth = SpaceWidth;
    fMaxOneShotChars = MaxOneShotChars < 1 ? 1 : MaxOneShotChars;
}

}  // namespace kesto
