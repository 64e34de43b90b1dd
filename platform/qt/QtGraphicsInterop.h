// Internal to platform/qt: how the Qt side of controls, printing and graphics reaches the
// Qt objects behind the graphics classes.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPixmap>

#include "platform/graphics/Graphics.h"

class QPainter;
class QPaintDevice;

namespace kesto::qt {

// Makes Canvas draw on Device (a widget inside its paint event, a printer, a QImage)
// until EndCanvasPaint: a painter is opened on it. Like a new device context, the canvas
// starts without clip, origin, justification or saved states, at TA_LEFT | TA_TOP; font,
// pen and brush stay. Pixels per inch come from the device unless caps are set afterwards.
void BeginCanvasPaint(TCanvas* Canvas, QPaintDevice* Device);
// Makes Canvas draw through an active painter owned by the caller (a print job's painter
// across pages), starting afresh as above. The caller's transform and clip stay in force
// under the canvas's own; the painter's state is saved and restored at EndCanvasPaint.
void AttachCanvasPainter(TCanvas* Canvas, QPainter* Painter);
void EndCanvasPaint(TCanvas* Canvas);
// The painter the canvas draws with, with the canvas's clip and origin applied; null
// without paint target.
QPainter* CanvasPainter(TCanvas* Canvas);

QColor ToQColor(TColor Color);        // system colours resolved
TColor FromQColor(const QColor& Color);
// The font as the canvas uses it: kerning off, fixed hinting, pixel size.
QFont ToQFont(const TFont* Font);

// The cursor for a number: stock numbers map to Qt shapes, positive ones to the
// registered picture (the arrow when none is registered).
QCursor ToQCursor(TCursor Cursor);

// The bitmap's pixels (RGB32, or ARGB32 premultiplied for pf32bit); drawing on the
// bitmap's canvas is flushed first.
const QImage& BitmapImage(TBitmap* Bitmap);
void SetBitmapImage(TBitmap* Bitmap, const QImage& Image);
QPixmap ImageListPixmap(TImageList* List, int32_t Index);  // with alpha from the mask

}  // namespace kesto::qt
