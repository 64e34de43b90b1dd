// The formatting room of the support module: the style-run walker (the one reader of styled
// text), line layout, the formatting control and the pacer of background formatting, and
// the control's text as string lists (the Lines view counts display lines). It builds on the store and highlighting rooms.
#pragma once

#include "support/format/FormatControl.h"
#include "support/format/FormatThread.h"
#include "support/format/Formatter.h"
#include "support/format/StringsViews.h"
#include "support/format/StyleRuns.h"
