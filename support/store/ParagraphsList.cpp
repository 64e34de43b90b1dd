// TParagraphsList: the text store and its bookkeeping (the replace operation is in
// ParagraphsInsert.cpp).
#include "support/store/ParagraphsList.h"

#include <algorithm>
#include <cstddef>

#include "support/store/Navigator.h"

namespace kesto {

namespace {

// Walks records From .. Count-1 block by block, one addition per record.
template <typename F>
void WalkFrom(TParagraphsList& L, int32_t From, F&& f) {
    // The stride is read once before the walk. The callback may edit a record in place but must
    // not insert or remove records, since that moves them under the running pointer.
    const size_t space = size_t(L.ElementSpace());
    L.ForEachRun(From, L.Count(), [&](uint8_t* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j, p += space) f(*reinterpret_cast<pParInfo>(p));
    });
}

}  // namespace

TParagraphsList::TParagraphsList() {
    SetElementSizes(int16_t(sizeof(ParInfo)), int16_t(alignof(ParInfo)));
    // Only the offset of StartOffset is passed on, and the array keeps two biases per block.
    // StartLine must therefore follow directly as the second int32_t.
    static_assert(offsetof(ParInfo, StartLine) == offsetof(ParInfo, StartOffset) + sizeof(int32_t));
    SetBlockRelativeFields(int16_t(offsetof(ParInfo, StartOffset)));
}

TParagraphsList::~TParagraphsList() { ReleaseAll(); }

// Leaves fCount and the slots alone, so the caller must drop or forget these records afterwards,
// or they would be released twice.
void TParagraphsList::ReleaseRecords(int32_t From, int32_t To) {
    for (int32_t i = From; i < To; ++i) ReleaseParInfo(*ParAt(i));
}

void TParagraphsList::ReleaseAll() {
    ReleaseRecords(0, fCount);
    for (TBufferRecord& b : fBufferList) ksStrFree(b.Buf);
    fBufferList.clear();
}

void TParagraphsList::SetCount(int32_t n) {
    if (n < 0) n = 0;
    // Must run before the base class lowers fCount, while the dropped records still count as part
    // of the array.
    if (n < fCount) ReleaseRecords(n, fCount);
    TDynArray2::SetCount(n);
}

ParInfo TParagraphsList::GetItem(int32_t i) const { return *getParPointers(i); }

void TParagraphsList::SetItem(int32_t i, const ParInfo& Item) { *getParPointers(i) = Item; }

void TParagraphsList::ExtendMods(int32_t StartPar, int32_t StartLine, int32_t StopPar) {
    if (fModStopPar < fModStartPar) {
        fModStartPar = fCount;
        if (fCount > 0) {
            pParInfo last = ParAt(fCount - 1);
            fModStartLine = last->StartLine + GetLineCount(*last);
        } else {
            fModStartLine = 0;
        }
    }
    if (fModStartPar >= StartPar) fModStartPar = StartPar;
    // The first touched line also when the window already starts before StartPar: folding
    // moves lines, so the line noted for an earlier paragraph may now lie below StartPar's.
    if (StartPar >= 0 && StartPar < fCount) fModStartLine = std::min(fModStartLine, ParAt(StartPar)->StartLine + StartLine);
    if (fModStopPar < StopPar) fModStopPar = StopPar;
    // Start-stop parsing has to resume at StartPar: if paragraphs up to 8 were parsed and 5
    // changes, the mark drops to 4.
    if (fLastStartStopParsed >= StartPar) fLastStartStopParsed = StartPar - 1;
    fNoCompleteFormat = false;
}

void TParagraphsList::ResetMods() {
    fModStartLine = fTrueLineCount;
    fModStartPar = fCount;
    // With -1 the stop lies before the start even when fCount is 0, which is how ExtendMods
    // recognises an empty window.
    fModStopPar = -1;
    fModLinesOffset = 0;
}

// One pass over the rest of FromPar's block; later blocks only change their biases.
void TParagraphsList::UpdateOffsets(int32_t FromPar, int32_t OffChange) {
    ShiftBlockRelative(std::max(FromPar, 0), OffChange, 0);
}

void TParagraphsList::UpdateLines(int32_t FromPar, int32_t Change) { ShiftBlockRelative(std::max(FromPar, 0), 0, Change); }

void TParagraphsList::UpdateOffsetsLines(int32_t FromPar, int32_t OffChange, int32_t LineChange) {
    ShiftBlockRelative(std::max(FromPar, 0), OffChange, LineChange);
}

// One pass block by block, reading the width straight from each record.
int32_t TParagraphsList::WidestFirstLine(int32_t& ParNb) const {
    int32_t Widest = 0, i = 0;
    ParNb = -1;
    const size_t space = size_t(ElementSpace());
    ForEachRun(0, fCount, [&](uint8_t* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j, ++i, p += space) {
            const int32_t W = GetFirstLineWidth(*reinterpret_cast<const ParInfo*>(p));
            // The test on ParNb lets the first paragraph win even at width 0, and the strict
            // comparison keeps the earliest of equals: widths 0, 50, 50 give paragraph 1.
            if (W > Widest || ParNb < 0) {
                Widest = W;
                ParNb = i;
            }
        }
    });
    return Widest;
}

void TParagraphsList::MarkUnformatted() {
    WalkFrom(*this, 0, [](ParInfo& p) { p.ParState.Exclude(kspFormatted); });
    fUpdateStartPar = 0;
    // For an empty store this gives 0 .. -1, an empty update window.
    fUpdateStopPar = fCount - 1;
}

void TParagraphsList::ClearHighlighting() {
    ShowRangeHiddenPars();
    WalkFrom(*this, 0, [](ParInfo& p) {
        p.ParState -= TParStates{kspFormatted, kspSSDone, kspKeywDone};
        if (p.HasExtra()) {
            SetDynCount(p, 0);
            SetStartDynAttrib(p, nullptr, false);
        }
    });
    fLastStartStopParsed = -1;
}

void TParagraphsList::CleanUp() {
    for (int32_t i = 0; i < fCount; ++i) ReleaseParInfo(*ParAt(i));  // also clears BlockState
    fTextLen = 0;
    fVisibleLineCount = 0;
    fTrueLineCount = 0;
    // Drops the count without going through SetCount, which would release the records a second
    // time. The blocks themselves stay until the capacity is set.
    ForgetRecords();
    SetCapacity(4);
    for (TBufferRecord& b : fBufferList) ksStrFree(b.Buf);
    fBufferList.clear();
    fUpdateStopPar = -1;
}

void TParagraphsList::DropNavCaches(TKestoNavigator* Nav) {
    Nav->fDynNb = -1;
    Nav->fParLine = -1;
}

// Navigators before FromPos or in a paragraph after ToPar keep their caches; the others keep their
// position and lose only the cached code and line numbers. A null list or entry is skipped.
void InvalidateNavs(TList* List, int32_t FromPos, int32_t ToPar) {
    if (!List) return;
    for (void* item : List->List()) {
        auto* nav = static_cast<TKestoNavigator*>(item);
        if (nav && nav->IsLocated() && nav->Pos() >= FromPos && nav->CachedParNb() <= ToPar)
            TParagraphsList::DropNavCaches(nav);
    }
}

}  // namespace kesto
