// The editing control module: TKestoMemo (its core, editing, inline styles, painting,
// scrolling and change pipeline live in this folder's .cpp files) with its undo records and
// options. It builds on the support module.
#pragma once

#include "memo/Find.h"
#include "memo/Memo.h"
#include "memo/UndoRecords.h"
