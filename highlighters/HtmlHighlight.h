// Module HtmlHighlight: the HTML and XML highlighter.
#pragma once

#include "highlighters/ExtHilit.h"
#include "highlighters/html/HtmlHighlighter.h"
