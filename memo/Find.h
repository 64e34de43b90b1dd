// Finding text in a TKestoMemo: forwards or backwards from the caret, or through the whole
// text, with or without case and whole words. Matches never span a paragraph break, and the
// inline style codes are part of the searched text.
#pragma once

#include "platform/rtl/Component.h"
#include "platform/rtl/Strings.h"

namespace kesto {

// Selects the match and returns true; returns false and leaves the selection alone when there
// is none. An empty Text finds nothing. Raises EKestoMemoError when Memo is not a TKestoMemo.
bool FindTextP(TObject* Memo, const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global);

}  // namespace kesto
