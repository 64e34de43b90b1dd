// Module RegExHilit: the regular-expression highlighter.
#pragma once

#include "highlighters/regex/RegExHighlighter.h"
#include "platform/controls/RegExpr.h"
