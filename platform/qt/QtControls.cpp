// The parts of the controls that draw: the paint handlers and the control canvases.
#include <QPainter>

#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtHost.h"

namespace kesto {

namespace {

std::exception_ptr gPendingException;

// Gives a canvas the painter of a device context for the time of a paint handler.
class CanvasOnDC {
public:
    CanvasOnDC(TCanvas* Canvas, HDC DC, const TRect* Clip, TPoint Origin) : fCanvas(Canvas) {
        QPainter* P = DC ? qt::CanvasPainter(DC) : nullptr;
        if (!P) return;
        fPainter = P;
        P->save();
        P->translate(Origin.X, Origin.Y);
        if (Clip) P->setClipRect(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()), Qt::IntersectClip);
        qt::AttachCanvasPainter(fCanvas, P);
    }
    ~CanvasOnDC() {
        if (!fPainter) return;
        qt::EndCanvasPaint(fCanvas);
        fPainter->restore();
    }
    bool Active() const { return fPainter != nullptr; }

private:
    TCanvas* fCanvas;
    QPainter* fPainter = nullptr;
};

}  // namespace

namespace qt {

void KeepPendingException(std::exception_ptr E) {
    if (!gPendingException) gPendingException = E;
}

void RethrowPendingException() {
    if (!gPendingException) return;
    std::exception_ptr E = gPendingException;
    gPendingException = nullptr;
    std::rethrow_exception(E);
}

}  // namespace qt

void TWinControl::PaintHandler(TMessage& Message) {
    auto* Supplied = reinterpret_cast<HDC>(Message.WParam);
    if (Supplied) {
        // Painting into a given device context: the whole client area, no erasing.
        PaintWindow(Supplied);
        PaintControls(Supplied, nullptr);
        return;
    }
    if (!HandleAllocated()) return;
    TPaintStruct PS;
    HDC DC = BeginPaint(Handle(), PS);
    if (!DC || !HandleAllocated()) return;
    PaintWindow(DC);
    if (HandleAllocated()) PaintControls(DC, nullptr);
    if (HandleAllocated()) EndPaint(Handle(), PS);
}

void TCustomControl::PaintWindow(HDC DC) {
    fCanvas->Lock();
    {
        CanvasOnDC On(fCanvas.get(), DC, nullptr, TPoint{0, 0});
        Paint();
    }
    fCanvas->Unlock();
}

void TGraphicControl::WMPaint(TMessage& Message) {
    auto* DC = reinterpret_cast<HDC>(Message.WParam);
    if (!DC || !Visible()) return;
    const TRect Bounds{0, 0, Width(), Height()};
    fCanvas->Lock();
    {
        CanvasOnDC On(fCanvas.get(), DC, &Bounds, TPoint{Left(), Top()});
        Paint();
    }
    fCanvas->Unlock();
}

}  // namespace kesto
