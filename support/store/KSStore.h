// The store room of the support module: the paragraph, line and dynamic-attribute records
// and the chunked record array, the record pool, the paragraphs list with its one replace
// operation, plain-text load and save, the navigator, and the control's base that the
// support layer reads. It builds on the platform only.
#pragma once

#include "support/store/BlockPool.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/Records.h"
#include "support/store/StyleCursor.h"
#include "support/store/TextHelpers.h"
