// Module SQLHilit: the SQL highlighter.
#pragma once

#include "highlighters/NbHilit.h"
#include "highlighters/sql/SQLHighlighter.h"
