// Drag and drop between windows of the program and with other programs: a window that
// accepts drops is asked about each drag over it through CM_DRAGDROP; DoDragDrop carries
// data from a window until the button is released.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/controls/Clipboard.h"
#include "platform/controls/Messages.h"
#include "platform/controls/WindowServices.h"

namespace kesto {

inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;

// What a drag carries: text, and further clipboard formats as bytes.
struct TDragData {
    String Text;
    std::vector<std::pair<TClipFormat, std::vector<uint8_t>>> Buffers;
};

enum TDropPhase : uint8_t { dpEnter, dpOver, dpLeave, dpDrop };

// lParam of CM_DRAGDROP. The window answers with Effect (one of the allowed effects, or
// DROPEFFECT_NONE to refuse); on dpDrop it takes the data.
struct TDropRequest {
    TDropPhase Phase = dpOver;
    TPoint Pos{};       // client coordinates
    TShiftState Shift;  // the keyboard during the drag
    uint32_t Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    String Text;  // the dragged text (dpDrop only)
    bool HasText = false;
    // The bytes of a format, when the drag carries it (dpDrop only).
    std::function<bool(TClipFormat Format, std::vector<uint8_t>& Bytes)> Buffer;
    uint32_t Effect = DROPEFFECT_NONE;
};

inline constexpr uint32_t CM_DRAGDROP = CM_BASE + 0x100;

// Lets Wnd receive CM_DRAGDROP for drags over it.
void SetDropTarget(HWND Wnd, bool Accept);
// Drags Data from Wnd until the button is released (the events go on meanwhile); the
// effect the drop target chose, DROPEFFECT_NONE when the drag was refused or cancelled.
uint32_t DoDragDrop(HWND Wnd, const TDragData& Data, uint32_t Allowed);

}  // namespace kesto
