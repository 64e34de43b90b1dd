// The collapse handler module: TksCollapseHandler, the column beside a TKestoMemo that draws
// its collapsible blocks and folds and unfolds them on a click.
#pragma once

#include "companions/KestoCollapseHandler.h"
