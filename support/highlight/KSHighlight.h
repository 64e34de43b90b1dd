// The highlighting room of the support module: the keyword and start-stop key lists, the
// keyword automaton and keyword application, start-stop parsing, dynamic styles and the
// highlighter base. It builds on the store room.
#pragma once

#include "support/highlight/DynStyles.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/KeywordAutomaton.h"
#include "support/highlight/KeywordList.h"
#include "support/highlight/StartStopKeyList.h"
#include "support/highlight/StartStopParser.h"
