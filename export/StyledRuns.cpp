#include "export/StyledRuns.h"

#include <climits>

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
    pParInfo Par = Memo->IParList()->getParPointers(ParNb);
    PCChar Text = Par->ParText;
    std::span<DynInfoRec> Dyns = GetDynArray(*Par);
    const int32_t Count = Dynamic ? int32_t(Dyns.size()) : 0;
    const bool Codes = Memo->StaticFormat();
    const int32_t Length = GetParLength(*Par);
    auto NextBoundary = [&] { return State.DynNb < Count ? Dyns[State.DynNb].DynOffset : INT_MAX; };
    auto Advance = [&](int32_t At) {
        while (State.DynNb < Count && Dyns[State.DynNb].DynOffset <= At) ++State.DynNb;
        if (State.DynNb > 0) State.Dyn = Dyns[State.DynNb - 1];
    };
    int32_t Boundary = NextBoundary();
    int32_t RunStart = From;
    auto Flush = [&](int32_t At) {
        if (At > RunStart) OnText({Text, RunStart, At, Length});
        RunStart = At;
    };
    if (Boundary <= From) {
        Advance(From);
        Boundary = NextBoundary();
        OnState();
    }
    int32_t i = From;
    while (i < To) {
        if (i >= Boundary) {
            Flush(i);
            Advance(i);
            Boundary = NextBoundary();
            OnState();
            continue;
        }
        if (Codes && IsStyleCode(Text[i])) {
            Flush(i);
            while (i < To && i < Boundary && IsStyleCode(Text[i])) XORStyleCode(State.Style, Text[i++]);
            RunStart = i;
            OnState();
            continue;
        }
        ++i;
    }
    Flush(To);
}

}  // namespace kesto
