// How the writers read styled text: paragraph by paragraph, through the style-run walker
// of the formatting room, in stretches of one effective style (the static style toggled by
// inline codes, and the dynamic attribute in force).
#pragma once

#include <cstdint>

#include "memo/Memo.h"
#include "support/format/StyleRuns.h"

namespace kesto {

// Where a writer stands while it walks: the running static style and the dynamic attribute
// in force (with the number of the paragraph's records before the position).
struct TExportState {
    TKestoFontStyles Style;
    DynInfoRec Dyn;
    int32_t DynNb = 0;
};

// One stretch [Start, Stop) of a paragraph's text under one state (inline style codes are
// never part of it when the control formats statically). Text is the whole paragraph, of
// Length characters, so a writer may look past the stretch.
struct TExportRun {
    PCChar Text = nullptr;
    int32_t Start = 0;
    int32_t Stop = 0;
    int32_t Length = 0;
};

// The state at a navigator.
TExportState ExportStateAt(TKestoNavigator* Nav);

// Walks paragraph ParNb from offset From to To. Each time the state changes, State is
// updated and OnState() is called; each stretch of text in between goes to
// OnText(const TExportRun&). Dynamic records are read only when Dynamic is set. The walk
// runs once per paragraph of a document, so the callbacks are inlined, not called through
// function objects.
template <typename FState, typename FText>
void WalkExportParagraph(TKestoMemo* Memo, int32_t ParNb, int32_t From, int32_t To, bool Dynamic,
                         TExportState& State, FState&& OnState, FText&& OnText) {
    const ParInfo& Par = *Memo->IParList()->getParPointers(ParNb);
    const int32_t Length = GetParLength(Par);
    TksStyleRuns Runs(*Memo, Par, From, To, State.Style);
    TksStyleRun R;
    // A writer hears of a new state only when the static style or the dynamic record in
    // force really changed, so codes that cancel each other write nothing.
    auto Enter = [&](TKestoFontStyles Style) {
        const bool DynChanged = Dynamic && R.DynNb != State.DynNb;
        if (Style == State.Style && !DynChanged) return;
        State.Style = Style;
        if (Dynamic) {
            State.Dyn = *R.Dyn;
            State.DynNb = R.DynNb;
        }
        OnState();
    };
    while (Runs.Next(R)) {
        if (R.Codes) {
            Enter(Runs.Static());
            continue;
        }
        Enter(R.Static);
        OnText(TExportRun{Par.ParText, R.Start, R.Stop, Length});
    }
}

}  // namespace kesto
