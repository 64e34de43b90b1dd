// Module UrlHighlight: the URL highlighter.
#pragma once

#include "highlighters/url/URLHighlighter.h"
