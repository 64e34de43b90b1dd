// Internal to platform/qt: the state behind a TCanvas.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtGraphicsFonts.h"

namespace kesto {

struct TCanvas::Impl {
    enum TTarget : uint8_t { ttNone, ttBitmap, ttDevice, ttPainter };
    TTarget Target = ttNone;
    QImage* Image = nullptr;            // ttBitmap: the bitmap's pixels (owned by the bitmap)
    QPaintDevice* Device = nullptr;     // ttDevice
    QPainter* Painter = nullptr;        // the active painter, if any
    std::unique_ptr<QPainter> OwnPainter;
    QTransform BaseTransform;           // ttPainter: the caller's transform
    bool BaseHasClip = false;           // ttPainter: the caller's clip, kept under ours
    QRegion BaseClip;

    bool HasClip = false;
    QRegion Clip;                       // in device coordinates

    // Justification: extra per break, remainder, break count, error term.
    int32_t JustExtra = 0;
    int32_t JustRem = 0;
    int32_t JustCount = 0;
    int32_t JustAcc = 0;

    qt::TFontEntry* Font = nullptr;
    uint32_t FontStamp = 0;
    uint32_t BrushStamp = 0;

    struct TSaved {
        std::unique_ptr<TFont> Font;
        std::unique_ptr<TPen> Pen;
        std::unique_ptr<TBrush> Brush;
        bool HasClip;
        QRegion Clip;
        uint32_t TextAlign;
        int32_t BkMode;
        TPoint PenPos;
        TPoint Org;
        int32_t JustExtra, JustRem, JustCount, JustAcc;
        TCopyMode CopyMode;
    };
    std::vector<TSaved> Saved;

    // Reused buffers of the text writer (x of each code unit, one past the end included).
    std::vector<int32_t> X;
};

// Friend access for the Qt side of bitmaps and interop.
struct TCanvasAccess {
    static void AttachBitmap(TCanvas* Canvas, QImage* Image);
    static void SetOrigin(TCanvas* Canvas, TPoint P) { Canvas->fViewportOrg = P; }
    static QPainter* Painter(TCanvas* Canvas);  // begins a bitmap's painter if needed; null without target
    static QSize DeviceSize(TCanvas* Canvas);    // the target's size in pixels
    static QRect DeviceBounds(TCanvas* Canvas);  // what may be drawn, in the canvas's device space
    static void ApplyPainterState(TCanvas* Canvas);
    // A new paint target is a new device context: clip, origin, alignment, background mode,
    // position, justification and saved states start afresh; font, pen and brush stay.
    static void ResetDeviceState(TCanvas* Canvas);
};

}  // namespace kesto
