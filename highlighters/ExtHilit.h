// Module ExtHilit: the extended lists, the highlight info and the extended highlighter engine.
#pragma once

#include "highlighters/ext/ExtHighlighter.h"
#include "highlighters/ext/ExtLists.h"
