// Module NbHilit: the number highlighter.
#pragma once

#include "highlighters/ExtHilit.h"
#include "highlighters/number/NumberHighlighter.h"
