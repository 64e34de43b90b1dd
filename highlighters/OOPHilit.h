// Module OOPHilit: the Object Pascal highlighter.
#pragma once

#include "highlighters/NbHilit.h"
#include "highlighters/oop/OOPHighlighter.h"
