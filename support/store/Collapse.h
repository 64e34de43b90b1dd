// Folding inside the store: the steps that unfold dynamic ranges without update brackets.
// The parser and the replace operation run them while they are in the middle of their own
// work, where finishing a change (reformatting, re-parsing) must not start.
#pragma once

#include <cstdint>

namespace kesto {

class TKestoMemoBase;
class TKestoNavigator;

// Unfolds the collapsed dynamic range opened by code Code of paragraph ParNb (nothing when
// that code does not carry the collapsed mark). True when the code was collapsed.
bool ksExpandDynRange(TKestoMemoBase* Memo, int32_t ParNb, int32_t Code);

// Unfolds the dynamic range in force at the navigator and every range enclosing it.
// True when any range was unfolded.
bool ksExpandAllLevelsAt(TKestoNavigator* Nav);
// The same for the point right after the first DynNb codes of paragraph ParNb.
bool ksExpandAllLevelsAt(TKestoMemoBase* Memo, int32_t ParNb, int32_t DynNb);

}  // namespace kesto
