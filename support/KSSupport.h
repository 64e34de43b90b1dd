// The support module: the text store, navigators, layout and its scheduling, keyword and
// start-stop lists, the highlighting engine and the highlighter base.
#pragma once

#include "support/DynStyles.h"
#include "support/FormatControl.h"
#include "support/FormatThread.h"
#include "support/Formatter.h"
#include "support/Highlighter.h"
#include "support/KeywordApply.h"
#include "support/KeywordAutomaton.h"
#include "support/KeywordList.h"
#include "support/MemoBase.h"
#include "support/Navigator.h"
#include "support/ParagraphsList.h"
#include "support/Records.h"
#include "support/StartStopKeyList.h"
#include "support/StartStopParser.h"
#include "support/StringsViews.h"
