#include "export/StyledRuns.h"

#include "support/format/StyleRuns.h"

namespace kesto {

TExportState ExportStateAt(TKestoNavigator* Nav) {
    TExportState S;
    S.Style = Nav->Style();
    S.Dyn = Nav->DynAttr();
    S.DynNb = Nav->DynNb();
    return S;
}

void WalkExportParagraph(TKestoMemo* Memo, int32_t ParNb, int32_t From, int32_t To, bool Dynamic,
                         TExportState& State, const std::function<void()>& OnState,
                         const std::function<void(const TExportRun&)>& OnText) {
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
        OnText({Par.ParText, R.Start, R.Stop, Length});
    }
}

}  // namespace kesto
