// The editing control module: TKestoMemo with its undo records and options.
#pragma once

#include "memo/Memo.h"
#include "memo/UndoRecords.h"
