// The options of the platform's find and replace dialogs.
#pragma once

#include <cstdint>

#include "platform/rtl/Set.h"

namespace kesto {

enum TFindOption : uint8_t {
    frDown,
    frFindNext,
    frHideMatchCase,
    frHideWholeWord,
    frHideUpDown,
    frMatchCase,
    frDisableMatchCase,
    frDisableUpDown,
    frDisableWholeWord,
    frReplace,
    frReplaceAll,
    frWholeWord,
    frShowHelp
};
using TFindOptions = Set<TFindOption, uint16_t>;

}  // namespace kesto
