// The replace step of the replace action on a TKestoMemo, without the dialog: replaces the
// selection when it is the found text, or the next occurrence, or with frReplaceAll every
// occurrence from the caret in the search direction.
#pragma once

#include <cstdint>

#include "memo/Memo.h"
#include "platform/controls/FindOptions.h"

namespace kesto {

struct TksReplaceResult {
    int32_t Replaced = 0;  // replacements made
    bool Found = false;    // the last search found an occurrence
    bool Refused = false;  // the control is ReadOnly or DisplayOnly: nothing was tried
    // What the action reports as "not found".
    bool NotFound() const { return !Refused && Replaced == 0 && !Found; }
};

// FindFirst: the first search runs over the whole text (the find-first setting).
// Everything happens inside one update lock, so it is undone as one step.
TksReplaceResult ksReplaceText(TKestoMemo* Memo, const String& FindText, const String& ReplaceText,
                               TFindOptions Options, bool FindFirst);

// The selection counts as the find text under the dialog's match-case and whole-word options.
bool ksSelectionMatches(TKestoMemo* Memo, const String& FindText, TFindOptions Options);

}  // namespace kesto
