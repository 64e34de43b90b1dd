// The clipboard marker of column blocks: a format registered by name whose one byte says
// whether the text beside it is a column block. Copy, paste and drag-and-drop share it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/controls/Clipboard.h"

namespace kesto {

inline constexpr const char16_t* ksBlockTypeFormatName = u"Borland IDE Block Type";
// The marker byte of a column block; any other value, or no byte, is ordinary text.
inline constexpr uint8_t ksColumnBlockMarker = 2;

// The marker's format number, registered on first use and kept for the process.
TClipFormat ksBlockTypeFormat();
// The marker's data for a column block.
std::vector<uint8_t> ksColumnBlockMarkerData();
// True when marker data says the text is a column block.
bool ksIsColumnBlockMarker(const std::vector<uint8_t>& Data);

}  // namespace kesto
