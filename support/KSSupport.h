// The support module, in three rooms that stack in this order: the store (records, the
// paragraphs list, load and save, the navigator, the control's base), highlighting (key
// lists, keyword application, start-stop parsing, the highlighter base) and formatting
// (layout, its scheduling, the strings views). This header brings in all three.
#pragma once

#include "support/store/KSStore.h"
#include "support/highlight/KSHighlight.h"
#include "support/format/KSFormat.h"
