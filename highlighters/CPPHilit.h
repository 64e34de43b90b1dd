// Module CPPHilit: the C++ highlighter.
#pragma once

#include "highlighters/NbHilit.h"
#include "highlighters/cpp/CPPHighlighter.h"
