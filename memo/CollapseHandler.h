// What the control knows of a collapse handler: the empty base type of its CollapseHandler
// property and the interface through which it links the handler and lets it paint.
#pragma once

#include <cstdint>

#include "platform/rtl/Component.h"
#include "support/store/Records.h"

namespace kesto {

class TCanvas;

// Base type of the control's CollapseHandler property; adds nothing.
class TkssCollapseHandler : public TComponent {
  public:
    explicit TkssCollapseHandler(TComponent* AOwner) : TComponent(AOwner) {}
};

class IksCollapseHandler {
  public:
    // Called with true when the handler is assigned to Memo's CollapseHandler, with false
    // when it is replaced or removed.
    virtual void LinkMemo(TComponent* Memo, bool Link) = 0;
    // Paints the marks of one display line onto the line bitmap's canvas (0, 0 at the line's
    // top-left corner), before the bitmap reaches the window.
    virtual void PaintLine(TComponent* Memo, TCanvas* DC, int32_t LeftOffset, int32_t LineHeight,
                           const ParInfo& Par, const LineInfo& Line) = 0;

  protected:
    ~IksCollapseHandler() = default;
};

}  // namespace kesto
