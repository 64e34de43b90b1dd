/*
 * Copies a navigator's style, attribute and record number to start a walk.
 */
#include "export/StyledRuns.h"

namespace kesto {

TExportState ExportStateAt(TKestoNavigator* Nav) {
    TExportState S;
    S.Style = Nav->Style();
    S.Dyn = Nav->DynAttr();
    S.DynNb = Nav->DynNb();
    return S;
}

}  // namespace kesto
