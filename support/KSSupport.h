// The support module: the text store, navigators, layout and its scheduling, keyword and
// start-stop lists, the highlighting engine and the highlighter base.
#pragma once

#include "support/highlight/DynStyles.h"
#include "support/format/FormatControl.h"
#include "support/format/FormatThread.h"
#include "support/format/Formatter.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/KeywordAutomaton.h"
#include "support/highlight/KeywordList.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/Records.h"
#include "support/highlight/StartStopKeyList.h"
#include "support/highlight/StartStopParser.h"
#include "support/format/StringsViews.h"
#include "support/format/StyleRuns.h"
#include "support/store/StyleCursor.h"
#include "support/store/TextHelpers.h"
