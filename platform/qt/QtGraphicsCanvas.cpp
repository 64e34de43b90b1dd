/*
 * Draws lines, shapes, text and bitmap copies with GDI-style rules on top of QPainter. A canvas
 * works on a bitmap, on a paint device or on a painter lent by its caller; drawing calls fetch the
 * painter from TCanvasAccess::Painter, which opens one on a bitmap at first use and gives null
 * when there is nothing to draw on. Clip and viewport origin are kept in the canvas, the clip in
 * device coordinates, and ApplyPainterState must run after either changes. Drawing code sets a
 * composition mode and returns the painter to SourceOver. Device and lent-painter work is
 * bracketed by BeginCanvasPaint or AttachCanvasPainter and EndCanvasPaint.
 */
#include "platform/qt/QtGraphicsCanvas.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPen>
#include <algorithm>
#include <climits>

#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"

namespace kesto {

using qt::ToQColor;

namespace {

// Masking with 0xFC00 keeps the top six bits: 0xD83D gives 0xD800, a high surrogate, and 0xDE00
// gives 0xDC00, a low one.
constexpr bool IsHigh(Char C) { return (C & 0xFC00) == 0xD800; }
constexpr bool IsLow(Char C) { return (C & 0xFC00) == 0xDC00; }

// Swapped edges are put in order, and right and bottom stay exclusive: Left 10 and Right 4 become
// x 4 with width 6, covering columns 4 to 9.
QRect ToQRect(const TRect& R) {
    const int l = std::min(R.Left, R.Right), r = std::max(R.Left, R.Right);
    const int t = std::min(R.Top, R.Bottom), b = std::max(R.Top, R.Bottom);
    return QRect(l, t, r - l, b - t);
}

// The engine is null while the painter is inactive, and not each paint engine can combine bits, so
// callers ask here before using a RasterOp mode.
bool HasRasterOps(QPainter* P) {
    QPaintEngine* e = P->paintEngine();
    return e && e->hasFeature(QPaintEngine::RasterOpModes);
}

// The composition for a binary raster mode; false when nothing is to be drawn. Black and
// white modes change the colour instead.
bool SetMode(QPainter* P, TPenMode Mode, QColor& Color) {
    // The black, white and copy modes keep this default, since they paint a plain colour over the
    // destination.
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (Mode) {
        case pmNop: return false;
        case pmBlack: Color = Qt::black; break;
        case pmWhite: Color = Qt::white; break;
        case pmCopy: break;
        case pmNot: m = QPainter::RasterOp_NotDestination; break;
        case pmNotCopy: m = QPainter::RasterOp_NotSource; break;
        case pmMergePenNot: m = QPainter::RasterOp_SourceOrNotDestination; break;
        case pmMaskPenNot: m = QPainter::RasterOp_SourceAndNotDestination; break;
        case pmMergeNotPen: m = QPainter::RasterOp_NotSourceOrDestination; break;
        case pmMaskNotPen: m = QPainter::RasterOp_NotSourceAndDestination; break;
        case pmMerge: m = QPainter::RasterOp_SourceOrDestination; break;
        case pmNotMerge: m = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case pmMask: m = QPainter::RasterOp_SourceAndDestination; break;
        case pmNotMask: m = QPainter::RasterOp_NotSourceOrNotDestination; break;
        case pmXor: m = QPainter::RasterOp_SourceXorDestination; break;
        case pmNotXor: m = QPainter::RasterOp_NotSourceXorDestination; break;
    }
    // Without raster support the bitwise modes fall back to plain painting in the given colour, so
    // pmNot then draws the pen colour instead of inverting. The mode set here stays on the painter
    // until the caller resets it.
    if (m != QPainter::CompositionMode_SourceOver && !HasRasterOps(P)) m = QPainter::CompositionMode_SourceOver;
    P->setCompositionMode(m);
    return true;
}

// Cosmetic dash patterns of the platform, in pixels (on, off, ...).
QPen MakePen(const TPen* Pen, QColor Color) {
    // A clear pen must become NoPen, as shapes still hand their pen to the painter.
    if (Pen->Style() == psClear) return QPen(Qt::NoPen);
    // Widths of zero or less draw as one pixel.
    const int w = std::max(1, Pen->Width());
    QPen p(Color, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dashes apply to one-pixel pens; a wider pen stays solid whatever its style. Qt counts dash
    // lengths in pen widths, so at width 1 the numbers are pixels, and the cosmetic flag keeps
    // them so under a scaling transform.
    if (w == 1) {
        p.setCosmetic(true);
        switch (Pen->Style()) {
            case psDash: p.setDashPattern({18, 6}); break;
            case psDot:
            case psAlternate: p.setDashPattern({3, 3}); break;
            case psDashDot: p.setDashPattern({9, 6, 3, 6}); break;
            case psDashDotDot: p.setDashPattern({9, 3, 3, 3, 3, 3}); break;
            default: break;
        }
    }
    return p;
}

// Hatched brushes paint just their lines and leave the gaps as they were. Styles without a case of
// their own come out as a solid fill.
QBrush MakeBrush(const TBrush* Brush, QColor Color) {
    switch (Brush->Style()) {
        case bsClear: return QBrush(Qt::NoBrush);
        case bsHorizontal: return QBrush(Color, Qt::HorPattern);
        case bsVertical: return QBrush(Color, Qt::VerPattern);
        case bsFDiagonal: return QBrush(Color, Qt::FDiagPattern);
        case bsBDiagonal: return QBrush(Color, Qt::BDiagPattern);
        case bsCross: return QBrush(Color, Qt::CrossPattern);
        case bsDiagCross: return QBrush(Color, Qt::DiagCrossPattern);
        default: return QBrush(Color);
    }
}

// Pen and brush colours of a filled shape, with the raster mode set; false when the mode
// draws nothing. The black and white modes paint the inside in their colour too, as they
// do the outline.
bool ShapeColors(QPainter* P, const TPen* Pen, const TBrush* Brush, QColor& PenColor, QColor& BrushColor) {
    PenColor = ToQColor(Pen->Color());
    BrushColor = ToQColor(Brush->Color());
    if (!SetMode(P, Pen->Mode(), PenColor)) return false;
    if (Pen->Mode() == pmBlack || Pen->Mode() == pmWhite) BrushColor = PenColor;
    return true;
}

// A filled shape drawn by Draw with the canvas's pen and brush; the painter is left without
// a brush and in plain drawing.
template <class F>
void FilledShape(QPainter* P, const TPen* Pen, const TBrush* Brush, F&& Draw) {
    // In pmNop mode Draw is not called, and pen, brush and composition mode stay untouched because
    // SetMode returns before changing them.
    QColor pc, bc;
    if (!ShapeColors(P, Pen, Brush, pc, bc)) return;
    P->setPen(MakePen(Pen, pc));
    P->setBrush(MakeBrush(Brush, bc));
    Draw();
    P->setBrush(Qt::NoBrush);
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Classifies by the number of rectangles: a square with a hole cut in its middle needs several, so
// it is COMPLEXREGION.
int32_t RegionKind(const QRegion& R) {
    if (R.isEmpty()) return NULLREGION;
    return R.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Binary raster operation of a copy, as a composition mode; false for codes without one.
bool CopyComposition(TCopyMode Rop, QPainter::CompositionMode& M) {
    switch (Rop) {
        // Source, unlike SourceOver, replaces the destination pixels, alpha included, instead of
        // blending.
        case SRCCOPY: M = QPainter::CompositionMode_Source; return true;
        case SRCPAINT: M = QPainter::RasterOp_SourceOrDestination; return true;
        case SRCAND: M = QPainter::RasterOp_SourceAndDestination; return true;
        case SRCINVERT: M = QPainter::RasterOp_SourceXorDestination; return true;
        case SRCERASE: M = QPainter::RasterOp_SourceAndNotDestination; return true;
        case NOTSRCCOPY: M = QPainter::RasterOp_NotSource; return true;
        case NOTSRCERASE: M = QPainter::RasterOp_NotSourceAndNotDestination; return true;
        case MERGEPAINT: M = QPainter::RasterOp_NotSourceOrDestination; return true;
        default: return false;
    }
}

}  // namespace

// ---- TCanvasAccess ----

void TCanvasAccess::AttachBitmap(TCanvas* Canvas, QImage* Image) {
    // No painter is opened here; Painter() does that at the first drawing call, so an attached
    // bitmap that is not drawn on costs nothing more.
    TCanvas::Impl& d = *Canvas->fImpl;
    d.Target = TCanvas::Impl::ttBitmap;
    d.Image = Image;
}

// An existing painter is reused whatever the target. Only a bitmap target opens one on demand;
// device and lent painters come from the begin and attach functions. Callers must expect null and
// then draw nothing.
QPainter* TCanvasAccess::Painter(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->fImpl;
    if (d.Painter) return d.Painter;
    if (d.Target != TCanvas::Impl::ttBitmap || !d.Image || d.Image->isNull()) return nullptr;
    d.OwnPainter = std::make_unique<QPainter>();
    // begin() can fail, for instance on an image format QPainter cannot paint on; dropping the
    // object lets a later call try again.
    if (!d.OwnPainter->begin(d.Image)) {
        d.OwnPainter.reset();
        return nullptr;
    }
    d.Painter = d.OwnPainter.get();
    // A new QPainter has an identity transform and no clip, so the origin and clip chosen before
    // it was opened are put on it now.
    ApplyPainterState(Canvas);
    return d.Painter;
}

// A missing target object gives an invalid, empty size. A canvas with no target at all reports the
// resolution from its capabilities instead.
QSize TCanvasAccess::DeviceSize(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->fImpl;
    switch (d.Target) {
        case TCanvas::Impl::ttBitmap: return d.Image ? d.Image->size() : QSize();
        case TCanvas::Impl::ttDevice: return d.Device ? QSize(d.Device->width(), d.Device->height()) : QSize();
        case TCanvas::Impl::ttPainter:
            if (d.Painter && d.Painter->device()) return QSize(d.Painter->device()->width(), d.Painter->device()->height());
            return QSize();
        default: return QSize(Canvas->fCaps.HorzRes, Canvas->fCaps.VertRes);
    }
}

// The result is in the canvas's device coordinates, the space of the stored clip, with the
// viewport origin not yet taken off; callers that need logical coordinates subtract it themselves.
QRect TCanvasAccess::DeviceBounds(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->fImpl;
    QRect r(QPoint(0, 0), DeviceSize(Canvas));
    // Inside a paint event only the area to be painted is open.
    if (d.Painter && d.Painter->paintEngine()) {
        const QRegion system = d.Painter->paintEngine()->systemClip();
        // An empty system clip means that none is set, so the full device stays open.
        if (!system.isEmpty()) {
            // The system clip is in device coordinates: for a widget painted through its
            // window's backing store, those of the window, offset by the widget's place in it.
            const QTransform ToDevice = d.Painter->worldTransform().inverted() * d.Painter->deviceTransform();
            // For a widget at (100, 50) in its window, ToDevice moves by (100, 50), and its
            // inverse maps a system clip starting at (100, 50) back to (0, 0). The viewport origin
            // cancels out, being part of both transforms.
            r = r.intersected(ToDevice.inverted().mapRect(system.boundingRect()));
        }
    }
    // A lent painter may already be shifted or scaled, so the device rectangle is first mapped
    // back into its starting coordinates. With a base shift of (20, 10), a 300 by 200 device
    // becomes a rectangle at (-20, -10). The base clip was read in those coordinates and is
    // therefore intersected afterwards.
    if (d.Target == TCanvas::Impl::ttPainter) {
        if (!d.BaseTransform.isIdentity()) r = d.BaseTransform.inverted().mapRect(r);
        if (d.BaseHasClip) r = r.intersected(d.BaseClip.boundingRect());
    }
    return r;
}

// Rebuilds transform and clip from the stored values instead of adjusting the painter's, so
// repeated calls do not accumulate. Without an open painter it does nothing, and Painter() applies
// the values later.
void TCanvasAccess::ApplyPainterState(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->fImpl;
    QPainter* p = d.Painter;
    if (!p) return;
    const TPoint o = Canvas->fViewportOrg;
    QTransform t = d.BaseTransform;
    // The origin is applied before the base transform, so under a lent painter's scaling it is
    // scaled as well.
    t.translate(o.X, o.Y);
    p->setTransform(t);
    // QPainter reads a clip in the coordinates current at the call, so the transform must already
    // be set and the origin is taken off here. With origin 10, a stored clip of 0 to 100 is passed
    // as -10 to 90 and lands on 0 to 100 again.
    if (d.HasClip)
        p->setClipRegion((d.BaseHasClip ? d.Clip.intersected(d.BaseClip) : d.Clip).translated(-o.X, -o.Y));
    else if (d.BaseHasClip)
        p->setClipRegion(d.BaseClip.translated(-o.X, -o.Y));
    else
        p->setClipping(false);
    // Shapes keep hard pixel edges; ExtTextOut sets text smoothing separately from the font's
    // quality.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Brings the drawing state to its defaults when a paint begins. Font, pen, brush and copy mode
// carry over from earlier use.
void TCanvasAccess::ResetDeviceState(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->fImpl;
    d.HasClip = false;
    d.Clip = QRegion();
    d.JustExtra = d.JustRem = d.JustCount = d.JustAcc = 0;
    // Levels saved during an earlier paint are dropped, so RestoreDC cannot bring back a clip or
    // origin that belonged to another device.
    d.Saved.clear();
    Canvas->fViewportOrg = TPoint{};
    Canvas->fPenPos = TPoint{};
    Canvas->fTextAlign = TA_LEFT | TA_TOP;
    Canvas->fBkMode = Canvas->fBrush->Style() == bsClear ? TRANSPARENT : OPAQUE;
    // The stamp marks the brush as already accounted for; ExtTextOut derives the background mode
    // again only when the stamp differs.
    d.BrushStamp = Canvas->fBrush->ChangeStamp();
}

// ---- construction ----

TCanvas::TCanvas()
    : fFont(std::make_unique<TFont>()),
      fPen(std::make_unique<TPen>()),
      fBrush(std::make_unique<TBrush>()),
      fImpl(std::make_unique<Impl>()) {
    // Recording the new brush's stamp keeps the first ExtTextOut from taking it for a changed
    // brush.
    fImpl->BrushStamp = fBrush->ChangeStamp();
}

// A lent painter is not ended, only given back the state saved by AttachCanvasPainter, so it must
// still exist at this point. The canvas's own painter is ended.
TCanvas::~TCanvas() {
    if (fImpl->Target == Impl::ttPainter && fImpl->Painter && fImpl->Painter->isActive()) fImpl->Painter->restore();
    if (fImpl->OwnPainter && fImpl->OwnPainter->isActive()) fImpl->OwnPainter->end();
}

// A bitmap counts as ready before its painter is opened, since drawing opens it; the other targets
// need a painter that is already there.
bool TCanvas::HandleAllocated() const {
    switch (fImpl->Target) {
        case Impl::ttBitmap: return fImpl->Image && !fImpl->Image->isNull();
        case Impl::ttDevice:
        case Impl::ttPainter: return fImpl->Painter != nullptr;
        default: return false;
    }
}

TCanvasState TCanvas::State() const {
    // Font, pen and brush exist from construction on, so only the handle flag depends on the
    // target.
    TCanvasState s{csFontValid, csPenValid, csBrushValid};
    if (HandleAllocated()) s.Include(csHandleValid);
    return s;
}

// Closes the bitmap's painter so that the image can be worked on directly. Nothing is lost,
// because the next drawing call opens a new painter and reapplies clip and origin. Device and lent
// painters are left running.
void TCanvas::Flush() {
    Impl& d = *fImpl;
    if (d.Target == Impl::ttBitmap && d.OwnPainter) {
        if (d.OwnPainter->isActive()) d.OwnPainter->end();
        d.OwnPainter.reset();
        d.Painter = nullptr;
    }
}

// ---- lines and shapes ----

void TCanvas::LineTo(int32_t X, int32_t Y) {
    // The position moves before any test, so a clear pen, a pmNop mode or a missing painter still
    // advances it.
    const TPoint from = fPenPos;
    fPenPos = TPoint{X, Y};
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p || fPen->Style() == psClear) return;
    QColor c = ToQColor(fPen->Color());
    if (!SetMode(p, fPen->Mode(), c)) return;
    p->setPen(MakePen(fPen.get(), c));
    // Flat caps leave the end point out, as the platform's lines do.
    p->drawLine(QPoint(from.X, from.Y), QPoint(X, Y));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Goes through LineTo, borrowing the current position as the start of each segment. A joint is the
// left-out end of one segment and the start of the next, and the last point of the chain stays
// undrawn. A single point draws nothing.
void TCanvas::Polyline(const TPoint* Points, int32_t Count) {
    if (!Points || Count < 1) return;
    const TPoint saved = fPenPos;
    fPenPos = Points[0];
    for (int32_t i = 1; i < Count; ++i) LineTo(Points[i].X, Points[i].Y);
    fPenPos = saved;  // Polyline leaves the current position alone
}

void TCanvas::Polygon(const TPoint* Points, int32_t Count) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p || !Points || Count < 2) return;
    QPolygonF poly;
    // Whole coordinates lie on pixel corners in QPainter's floating-point space, so half a pixel
    // moves each vertex to a pixel centre: (3, 4) becomes (3.5, 4.5).
    for (int32_t i = 0; i < Count; ++i) poly << QPointF(Points[i].X + 0.5, Points[i].Y + 0.5);
    FilledShape(p, fPen.get(), fBrush.get(), [&] { p->drawPolygon(poly); });
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return;
    QRect r = ToQRect(TRect{X1, Y1, X2, Y2});
    QColor pc, bc;
    if (!ShapeColors(p, fPen.get(), fBrush.get(), pc, bc)) return;
    const bool pen = fPen->Style() != psClear;
    // Without a pen the platform fills one pixel less in each direction.
    if (!pen) r.adjust(0, 0, -1, -1);
    // A box one pixel wide has nothing left after the shrink for a clear pen. ShapeColors has
    // already set the raster mode, so it must be reset on this way out too.
    if (r.isEmpty()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // The fill covers the full box first, and the outline is then painted over its edge.
    if (fBrush->Style() != bsClear) p->fillRect(r, MakeBrush(fBrush.get(), bc));
    if (pen) {
        const int w = std::max(1, fPen->Width());
        p->setPen(MakePen(fPen.get(), pc));
        // drawRect would fill again with whatever brush the painter holds, so it is cleared first.
        p->setBrush(Qt::NoBrush);
        // A box from 0 to 10 gets an outline from 0.5 to 9.5, through the centres of pixels 0 and
        // 9, and a one-pixel pen stays inside. For psInsideFrame with width 4 the outline runs
        // from 2 to 8, so the stroke covers 0 to 4 and 6 to 10.
        if (w == 1)
            p->drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1));
        else if (fPen->Style() == psInsideFrame)
            p->drawRect(QRectF(r).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
        else  // a wide pen is centred on the outline
            p->drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1));
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return;
    // Right and bottom are exclusive, so the outline drawn below is one pixel smaller than this
    // box and runs through the centres of its edge pixels.
    const QRect r = ToQRect(TRect{X1, Y1, X2, Y2});
    FilledShape(p, fPen.get(), fBrush.get(),
                [&] { p->drawEllipse(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1)); });
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return;
    const QRect r = ToQRect(TRect{X1, Y1, X2, Y2});
    // X3 and Y3 are the full width and height of the corner ellipse, while Qt wants radii; 16 is
    // passed as 8.
    FilledShape(p, fPen.get(), fBrush.get(), [&] {
        p->drawRoundedRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1), X3 / 2.0, Y3 / 2.0);
    });
}

// Uses the brush alone; the pen and its raster mode have no influence here.
void TCanvas::FillRect(const TRect& R) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p || fBrush->Style() == bsClear) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(ToQRect(R), MakeBrush(fBrush.get(), ToQColor(fBrush->Color())));
}

// Draws the frame as four strips one pixel thick, in the brush rather than the pen. QRect's
// bottom() and right() name the last row and column inside, so a box of height 10 at 0 has its
// lower strip in row 9.
void TCanvas::FrameRect(const TRect& R) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p || fBrush->Style() == bsClear) return;
    const QRect r = ToQRect(R);
    if (r.isEmpty()) return;
    const QBrush b = MakeBrush(fBrush.get(), ToQColor(fBrush->Color()));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
}

// Inverting the same area twice restores it, which suits marks that are drawn and later removed.
// The brush is not used.
void TCanvas::InvertRect(const TRect& R) { PatBlt(R, DSTINVERT); }

// Combines an area with the brush or a fixed colour, with no source bitmap; StretchBlt sends its
// sourceless codes here.
void TCanvas::PatBlt(const TRect& R, TCopyMode Rop) {
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return;
    const QRect r = ToQRect(R);
    if (r.isEmpty()) return;
    const bool raster = HasRasterOps(p);
    switch (Rop) {
        case DSTINVERT:
            if (raster) {
                p->setCompositionMode(QPainter::RasterOp_NotDestination);
                p->fillRect(r, Qt::black);
            } else {
                // Difference with white computes 255 minus each channel, so 40 becomes 215, the
                // same result as inverting the bits.
                p->setCompositionMode(QPainter::CompositionMode_Difference);
                p->fillRect(r, Qt::white);
            }
            break;
        case PATINVERT:
            // The Difference fallback equals XOR for black and white brushes but not in general:
            // 0xF0 and 0x3C give 0xCC by XOR and 0xB4 by difference.
            p->setCompositionMode(raster ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_Difference);
            p->fillRect(r, MakeBrush(fBrush.get(), ToQColor(fBrush->Color())));
            break;
        case BLACKNESS:
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(r, Qt::black);
            break;
        case WHITENESS:
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(r, Qt::white);
            break;
        // Codes not listed above are painted as PATCOPY as well.
        default:  // PATCOPY
            if (fBrush->Style() != bsClear) {
                p->setCompositionMode(QPainter::CompositionMode_SourceOver);
                p->fillRect(r, MakeBrush(fBrush.get(), ToQColor(fBrush->Color())));
            }
            break;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) {
    Impl& d = *fImpl;
    // Pixels can be read back only from a bitmap; other targets and points outside the image give
    // -1. The clip plays no part in reading.
    if (d.Target != Impl::ttBitmap || !d.Image) return -1;
    // The image is read without the painter's transform, so the viewport origin has to be added by
    // hand.
    const int x = X + fViewportOrg.X, y = Y + fViewportOrg.Y;
    if (x < 0 || y < 0 || x >= d.Image->width() || y >= d.Image->height()) return -1;
    return qt::FromQColor(QColor::fromRgb(d.Image->pixel(x, y)));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
    Impl& d = *fImpl;
    if (d.Target == Impl::ttBitmap) {
        if (!d.Image) return;
        const int x = X + fViewportOrg.X, y = Y + fViewportOrg.Y;
        if (x < 0 || y < 0 || x >= d.Image->width() || y >= d.Image->height()) return;
        // Writing straight into the image passes by the painter's clipping, so the stored clip is
        // tested here, with the point in device coordinates like the clip itself.
        if (d.HasClip && !d.Clip.contains(QPoint(x, y))) return;
        // The open painter is ended before the image is changed directly. Code that alternates
        // SetPixels with other drawing therefore reopens a painter each round.
        Flush();
        d.Image->setPixel(x, y, ToQColor(Color).rgb());
        return;
    }
    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // X and Y are passed as they are, because here the painter's transform adds the origin and its
    // clip applies.
    p->fillRect(QRect(X, Y, 1, 1), ToQColor(Color));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- text ----

// The realised font of the canvas, looked up again only after the font changed.
static qt::TFontEntry* CanvasFont(TCanvas::Impl& D, TFont* F) {
    // Measuring and drawing both come through here, so a changed font takes effect at the next
    // text call without being selected.
    if (!D.Font || D.FontStamp != F->ChangeStamp()) {
        D.Font = qt::FindFontEntry(F);
        D.FontStamp = F->ChangeStamp();
    }
    return D.Font;
}

uint32_t TCanvas::SetTextAlign(uint32_t Align) {
    const uint32_t old = fTextAlign;
    fTextAlign = Align;
    return old;
}

int32_t TCanvas::SetBkMode(int32_t Mode) {
    const int32_t old = fBkMode;
    // Other values are ignored, yet the current mode is still returned.
    if (Mode == TRANSPARENT || Mode == OPAQUE) fBkMode = Mode;
    // Marks the present brush as seen, so the mode set here holds until the brush next changes;
    // ExtTextOut then derives it from the brush style again.
    fImpl->BrushStamp = fBrush->ChangeStamp();
    return old;
}

// Splits the extra width over the break characters and keeps the remainder for ExtTextOut to hand
// out pixel by pixel. A count of zero or less switches justification off, which also avoids
// dividing by zero.
bool TCanvas::SetTextJustification(int32_t BreakExtra, int32_t BreakCount) {
    Impl& d = *fImpl;
    if (BreakCount <= 0) {
        d.JustExtra = d.JustRem = d.JustCount = d.JustAcc = 0;
        return true;
    }
    d.JustCount = BreakCount;
    d.JustExtra = BreakExtra / BreakCount;
    d.JustRem = BreakExtra % BreakCount;
    // Starting at half the remainder spreads the odd pixels evenly: 8 over 3 blanks is 2 each with
    // remainder 2, the accumulator starts at 1, and the blanks get 3, 2 and 3. The accumulator
    // lives on between calls, so a line written in pieces still adds up.
    d.JustAcc = d.JustRem / 2;
    return true;
}

bool TCanvas::GetTextExtentPoint32(const Char* Text, int32_t Count, TSize& Size) {
    // Size is left as it was when the arguments are refused. Empty text is accepted and measures 0
    // wide and one line high.
    if (Count < 0 || (!Text && Count > 0)) return false;
    qt::TFontEntry* f = CanvasFont(*fImpl, fFont.get());
    Size.cx = Count ? f->Width(Text, Count) : 0;
    Size.cy = f->Metric().tmHeight;
    return true;
}

bool TCanvas::GetCharWidth32(uint32_t First, uint32_t Last, int32_t* Widths) {
    // Widths needs room for Last - First + 1 entries. The upper bound also keeps the loop counter
    // from wrapping round.
    if (!Widths || Last < First || Last > 0x10FFFF) return false;
    qt::TFontEntry* f = CanvasFont(*fImpl, fFont.get());
    // Code points above 0xFFFF do not fit in one Char and take a separate lookup.
    for (uint32_t c = First; c <= Last; ++c)
        *Widths++ = c <= 0xFFFF ? f->Advance(static_cast<Char>(c)) : f->AstralAdvance(c);
    return true;
}

bool TCanvas::GetTextMetrics(TTextMetric& Metric) {
    Metric = CanvasFont(*fImpl, fFont.get())->Metric();
    // Charset and resolution come from this canvas's font and capabilities, and are written into
    // the caller's copy, not into the font entry.
    Metric.tmCharSet = fFont->Charset();
    Metric.tmDigitizedAspectX = fCaps.LogPixelsX;
    Metric.tmDigitizedAspectY = fCaps.LogPixelsY;
    return true;
}

int32_t TCanvas::CharWidth(Char C) { return CanvasFont(*fImpl, fFont.get())->Advance(C); }

int32_t TCanvas::TextWidth(StringView Text) {
    return CanvasFont(*fImpl, fFont.get())->Width(Text.data(), static_cast<int32_t>(Text.size()));
}

// The height is that of one line whatever the text, even if it is empty or holds line breaks.
int32_t TCanvas::TextHeight(StringView) { return CanvasFont(*fImpl, fFont.get())->Metric().tmHeight; }

TSize TCanvas::TextExtent(StringView Text) {
    TSize s;
    GetTextExtentPoint32(Text.data(), static_cast<int32_t>(Text.size()), s);
    return s;
}

// Works in steps: the offset of each character, the alignment that turns these into a left edge
// and baseline, the background, and then the glyphs in runs. Bad arguments alone give false;
// without a painter the layout still moves the current position and the result is true.
bool TCanvas::ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* R, const Char* Text, int32_t Count,
                         const int32_t* Dx) {
    if (Count < 0 || (!Text && Count > 0)) return false;
    Impl& d = *fImpl;
    if (d.BrushStamp != fBrush->ChangeStamp()) {
        // Selecting a brush sets the background mode from its style, as the platform's canvas does.
        d.BrushStamp = fBrush->ChangeStamp();
        fBkMode = fBrush->Style() == bsClear ? TRANSPARENT : OPAQUE;
    }
    qt::TFontEntry* f = CanvasFont(d, fFont.get());
    const TTextMetric& tm = f->Metric();

    // Advances: the font's (with justification over break characters) or the caller's.
    std::vector<int32_t>& xs = d.X;
    xs.resize(static_cast<size_t>(Count) + 1);
    int32_t x = 0;
    for (int32_t i = 0; i < Count; ++i) {
        xs[i] = x;
        const Char c = Text[i];
        // The caller's advances count one per Char, both halves of a surrogate pair included, and
        // justification is not added to them.
        if (Dx) {
            x += Dx[i];
            continue;
        }
        if (IsHigh(c) && i + 1 < Count && IsLow(Text[i + 1])) {
            // Joins the pair to one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The low half is then recorded at the end of the pair, so xs keeps one entry
            // per Char.
            x += f->AstralAdvance(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (Text[i + 1] - 0xDC00));
            xs[++i] = x;
            continue;
        }
        x += f->Advance(c);
        // Only a plain blank takes a share of the justification. The accumulator gains the
        // remainder at each one and yields an additional pixel whenever it reaches the blank
        // count.
        if (c == u' ' && d.JustCount > 0) {
            x += d.JustExtra;
            d.JustAcc += d.JustRem;
            if (d.JustAcc >= d.JustCount) {
                ++x;
                d.JustAcc -= d.JustCount;
            }
        }
    }
    xs[Count] = x;
    const int32_t width = x;

    const bool updateCP = (fTextAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the X and Y arguments are ignored and text starts from the current
    // position.
    const TPoint ref = updateCP ? fPenPos : TPoint{X, Y};
    int32_t left = ref.X;
    switch (fTextAlign & TA_HORZMASK) {
        case TA_RIGHT: left = ref.X - width; break;
        case TA_CENTER: left = ref.X - width / 2; break;
        default: break;
    }
    // QPainter places glyphs by their baseline, so the default top alignment adds the ascent: a
    // top of 10 with ascent 12 gives baseline 22.
    int32_t baseline = ref.Y + tm.tmAscent;
    switch (fTextAlign & TA_VERTMASK) {
        case TA_BASELINE: baseline = ref.Y; break;
        case TA_BOTTOM: baseline = ref.Y - tm.tmDescent; break;
        default: break;
    }
    // Moves the position to the far side of the text for the next piece: right-aligned text
    // continues to the left, left-aligned to the right, centred text stays put. The vertical
    // position does not change.
    if (updateCP) {
        switch (fTextAlign & TA_HORZMASK) {
            case TA_RIGHT: fPenPos.X = left; break;
            case TA_CENTER: break;
            default: fPenPos.X = left + width; break;
        }
    }

    QPainter* p = TCanvasAccess::Painter(this);
    if (!p) return true;
    // Text is drawn plainly, whatever raster mode the pen has.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor back = ToQColor(fBrush->Color());
    const bool clipped = (Options & ETO_CLIPPED) && R;
    // The narrower clip lasts for this call only; save() here is paired with the restore() near
    // the end, so no return may come between them.
    if (clipped) {
        p->save();
        p->setClipRect(ToQRect(*R), Qt::IntersectClip);
    }
    // This fills the whole rectangle, while the opaque background mode below fills just the cell
    // behind the text. Both use the brush's plain colour and ignore a hatch.
    if ((Options & ETO_OPAQUE) && R) p->fillRect(ToQRect(*R), back);
    const QRect cell(left, baseline - tm.tmAscent, width, tm.tmHeight);
    if (fBkMode == OPAQUE && width > 0) p->fillRect(cell, back);

    // Only glyphs that can reach the visible area are drawn (long lines scrolled sideways).
    const QRect visible = p->hasClipping() ? p->clipBoundingRect().toAlignedRect()
                                           : TCanvasAccess::DeviceBounds(this).translated(-fViewportOrg.X, -fViewportOrg.Y);
    // Glyphs may overhang their advance width, so the visible range is widened by this margin
    // before characters are left out.
    const int32_t reach = std::max(tm.tmMaxCharWidth, tm.tmHeight);
    const int32_t visLeft = visible.left() - reach, visRight = visible.right() + reach;
    const bool skip = !visible.intersects(cell.adjusted(-reach, 0, reach, 0));
    if (!skip && Count > 0) {
        const QColor fore = ToQColor(fFont->Color());
        p->setPen(fore);
        // The glyph runs carry their own raw font; this one serves the drawText calls for
        // characters taken out of the runs.
        p->setFont(f->Font());
        const TFontQuality q = fFont->Quality();
        p->setRenderHint(QPainter::TextAntialiasing, q != fqNonAntialiased && q != fqDraft);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        // Room for a screenful of glyphs at once; a long line scrolled sideways draws few.
        const qsizetype room = std::min<qsizetype>(Count, 512);
        glyphs.reserve(room);
        positions.reserve(room);
        // Draws the glyphs gathered so far and empties the lists. It runs before each drawText and
        // once after the loop, which keeps the drawing in text order and leaves no glyph behind.
        // Positions are already absolute, hence the origin (0, 0).
        auto flush = [&] {
            if (glyphs.isEmpty()) return;
            QGlyphRun run;
            run.setRawFont(f->Raw());
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p->drawGlyphRun(QPointF(0, 0), run);
            glyphs.clear();
            positions.clear();
        };
        for (int32_t i = 0; i < Count; ++i) {
            const Char c = Text[i];
            const int32_t gx = left + xs[i];
            // Goes on instead of stopping at the right edge, because a caller's Dx may be negative
            // and later characters can lie further left.
            if (gx < visLeft || gx > visRight) continue;
            // Surrogate pairs have no place in the 16-bit glyph pages, so Qt draws them as a
            // two-unit string, and the low half is skipped.
            if (IsHigh(c) && i + 1 < Count && IsLow(Text[i + 1])) {
                flush();
                p->drawText(QPointF(gx, baseline), QString(reinterpret_cast<const QChar*>(Text + i), 2));
                ++i;
                continue;
            }
            // A blank has no ink; its background and any underline are painted as rectangles over
            // the full width.
            if (c == u' ') continue;
            const auto& page = f->PageOf(c);
            // Characters flagged here go through drawText, where Qt can substitute another font.
            // Their position still comes from xs, so the layout is unaffected.
            if (page.Fallback[c & 0xFF]) {
                flush();
                p->drawText(QPointF(gx, baseline), QString(QChar(c)));
                continue;
            }
            glyphs.append(page.Glyph[c & 0xFF]);
            positions.append(QPointF(gx, baseline));
        }
        flush();
        // Underline and strike-out are single bars across the whole width, so they run unbroken
        // through blanks and justified gaps.
        const TFontStyles st = fFont->Style();
        if (st.Contains(fsUnderline) && width > 0)
            p->fillRect(QRect(left, baseline + f->UnderlinePos(), width, f->LineWidth()), fore);
        if (st.Contains(fsStrikeOut) && width > 0)
            p->fillRect(QRect(left, baseline - f->StrikeOutPos(), width, f->LineWidth()), fore);
    }
    if (clipped) {
        p->restore();
        TCanvasAccess::ApplyPainterState(this);
    }
    return true;
}

void TCanvas::TextOut(int32_t X, int32_t Y, const String& Text) {
    const int32_t n = static_cast<int32_t>(Text.size());
    ExtTextOut(X, Y, 0, nullptr, Text.data(), n, nullptr);
    // With TA_UPDATECP ExtTextOut has moved the position already, and moving it again would count
    // the text twice.
    if (!(fTextAlign & TA_UPDATECP)) MoveTo(X + TextWidth(Text), Y);
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, const String& Text) {
    uint32_t options = ETO_CLIPPED;
    // With a visible brush the whole rectangle is painted first, so old contents around the text
    // disappear; a clear brush leaves them.
    if (fBrush->Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOut(X, Y, options, &R, Text.data(), static_cast<int32_t>(Text.size()), nullptr);
}

// First splits the text into measured lines, then either reports the size in R (DT_CALCRECT) or
// writes the lines through ExtTextOut. The height of all lines is returned in both cases.
int32_t TCanvas::DrawText(StringView Text, TRect& R, uint32_t Format) {
    qt::TFontEntry* f = CanvasFont(*fImpl, fFont.get());
    const int32_t lineHeight = f->Metric().tmHeight;
    const bool prefix = !(Format & DT_NOPREFIX);
    const bool single = (Format & DT_SINGLELINE) != 0;
    const bool wrap = (Format & DT_WORDBREAK) && !single;
    // Stops are eight average characters apart. The lower bound of 1 keeps the divisions by
    // tabWidth valid for a font that reports no average width.
    const int32_t tabWidth = 8 * std::max(1, f->Metric().tmAveCharWidth);

    // Lines of display text; Mark is the offset of the character a prefix underlines (-1: none).
    struct TLine {
        String Text;
        int32_t Mark = -1;
        int32_t Width = 0;
    };
    std::vector<TLine> lines;
    auto widthOf = [&](const String& s) {
        int32_t w = 0;
        // A tab goes to the next stop, even from exactly on one: with stops at 56, a width of 60
        // becomes (60 / 56 + 1) * 56 = 112.
        for (Char c : s) w = c == u'\t' && (Format & DT_EXPANDTABS) ? (w / tabWidth + 1) * tabWidth : w + f->Advance(c);
        return w;
    };
    auto addLine = [&](TLine l) {
        l.Width = widthOf(l.Text);
        lines.push_back(std::move(l));
    };
    TLine cur;
    int32_t curWidth = 0;  // of cur.Text, kept as characters are added
    const int32_t limit = R.Right - R.Left;
    size_t lastBreak = String::npos;  // in cur.Text: index just after a space
    for (size_t i = 0; i < Text.size(); ++i) {
        Char c = Text[i];
        if (!single && (c == u'\r' || c == u'\n')) {
            // A carriage return with its line feed counts as one break, and either alone also
            // breaks. In single-line mode both stay in the text as ordinary characters.
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
            addLine(std::move(cur));
            cur = TLine{};
            curWidth = 0;
            lastBreak = String::npos;
            continue;
        }
        // A doubled ampersand gives a literal one, a single one marks the next character, and one
        // at the very end is dropped. "Save &As" becomes "Save As" with Mark 5. A later mark in
        // the same line replaces an earlier one.
        if (prefix && c == u'&') {
            if (i + 1 < Text.size() && Text[i + 1] == u'&') {
                ++i;
            } else if (i + 1 < Text.size()) {
                cur.Mark = static_cast<int32_t>(cur.Text.size());
                continue;
            } else {
                continue;
            }
            c = u'&';
        }
        cur.Text += c;
        curWidth = c == u'\t' && (Format & DT_EXPANDTABS) ? (curWidth / tabWidth + 1) * tabWidth : curWidth + f->Advance(c);
        if (c == u' ') lastBreak = cur.Text.size();
        // Blanks may run past the limit without breaking, since they are trimmed at the break.
        // Requiring two characters leaves at least one on each broken line, so even a zero width
        // makes progress.
        if (wrap && c != u' ' && curWidth > limit && cur.Text.size() > 1) {
            // Break after the last blank, or before this character when the word fills the line.
            const size_t cut = lastBreak != String::npos ? lastBreak : cur.Text.size() - 1;
            TLine next;
            next.Text = cur.Text.substr(cut);
            cur.Text.resize(cut);
            // A marked character behind the cut takes its mark along, counted from the new line's
            // start.
            if (cur.Mark >= static_cast<int32_t>(cut)) {
                next.Mark = cur.Mark - static_cast<int32_t>(cut);
                cur.Mark = -1;
            }
            while (!cur.Text.empty() && cur.Text.back() == u' ') cur.Text.pop_back();
            addLine(std::move(cur));
            cur = std::move(next);
            // Measured afresh, because the remainder now begins at the left edge and any tab in it
            // reaches a different stop.
            curWidth = widthOf(cur.Text);
            lastBreak = String::npos;
        }
    }
    // Adds the last line even when empty, so empty text is one line high and "A" followed by a
    // line feed is two.
    addLine(std::move(cur));

    int32_t maxWidth = 0;
    for (const auto& l : lines) maxWidth = std::max(maxWidth, l.Width);
    const int32_t height = lineHeight * static_cast<int32_t>(lines.size());
    if (Format & DT_CALCRECT) {
        // While wrapping, the given width is kept unless a line still exceeds it, as with a single
        // character wider than the rectangle.
        if (!wrap || maxWidth > limit) R.Right = R.Left + maxWidth;
        R.Bottom = R.Top + height;
        return height;
    }
    int32_t y = R.Top;
    // Vertical placement works for single-line text only, and DT_BOTTOM wins if both flags are
    // set. A 16-pixel line centred in 20 starts 2 pixels down.
    if (single && (Format & DT_VCENTER)) y = R.Top + (R.Bottom - R.Top - lineHeight) / 2;
    if (single && (Format & DT_BOTTOM)) y = R.Bottom - lineHeight;
    // The positions below are left and top edges, so the canvas's own alignment is set aside until
    // the end. This also turns off TA_UPDATECP, which would make ExtTextOut ignore them.
    const uint32_t oldAlign = SetTextAlign(TA_LEFT | TA_TOP);
    const uint32_t options = (Format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const auto& l : lines) {
        int32_t x = R.Left;
        // A line wider than the rectangle gets a negative offset and sticks out on both sides when
        // centred. DT_RIGHT overrides centring.
        if (Format & DT_CENTER) x = R.Left + (limit - l.Width) / 2;
        if (Format & DT_RIGHT) x = R.Right - l.Width;
        // Tabs are expanded by writing the pieces between them at their stops.
        int32_t px = 0;
        size_t start = 0;
        for (size_t i = 0; i <= l.Text.size(); ++i) {
            // The loop runs one past the end so that the piece after the last tab is written too.
            // Adjacent tabs produce an empty piece, which draws nothing but still advances to the
            // next stop.
            if (i == l.Text.size() || (l.Text[i] == u'\t' && (Format & DT_EXPANDTABS))) {
                const int32_t n = static_cast<int32_t>(i - start);
                ExtTextOut(x + px, y, options, &R, l.Text.data() + start, n, nullptr);
                px += f->Width(l.Text.data() + start, n);
                if (i < l.Text.size()) px = (px / tabWidth + 1) * tabWidth;
                start = i + 1;
            }
        }
        // The mark can lie past the text, for instance when the ampersand stands right before a
        // line break, so it is checked before indexing.
        if (l.Mark >= 0 && l.Mark < static_cast<int32_t>(l.Text.size())) {
            const int32_t mx = x + widthOf(l.Text.substr(0, static_cast<size_t>(l.Mark)));
            const int32_t mw = f->Advance(l.Text[static_cast<size_t>(l.Mark)]);
            if (QPainter* p = TCanvasAccess::Painter(this))
                p->fillRect(QRect(mx, y + f->Metric().tmAscent + f->UnderlinePos(), mw, f->LineWidth()),
                            ToQColor(fFont->Color()));
        }
        y += lineHeight;
    }
    SetTextAlign(oldAlign);
    return height;
}

// ---- copying ----

bool TCanvas::BitBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t SrcX,
                     int32_t SrcY, TCopyMode Rop) {
    return StretchBlt(X, Y, Width, Height, Source, SrcX, SrcY, Width, Height, Rop);
}

bool TCanvas::StretchBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t SrcX,
                         int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, TCopyMode Rop) {
    QPainter* p = TCanvasAccess::Painter(this);
    // Zero or negative sizes are refused before the code is looked at, so copies are not mirrored
    // and pattern codes fail as well.
    if (!p || Width <= 0 || Height <= 0) return false;
    const QRect dest(X, Y, Width, Height);
    QPainter::CompositionMode mode;
    // Codes that need no source are handled before Source is checked, so they work with a null
    // source.
    if (!CopyComposition(Rop, mode)) {
        switch (Rop) {
            case PATCOPY:
            case PATINVERT:
            case DSTINVERT:
            case BLACKNESS:
            case WHITENESS: PatBlt(TRect{X, Y, X + Width, Y + Height}, Rop); return true;
            default: return false;
        }
    }
    // Only a canvas on a bitmap can be copied from, since its pixels are read from the image
    // itself.
    if (!Source || Source->fImpl->Target != Impl::ttBitmap || !Source->fImpl->Image || Source->fImpl->Image->isNull())
        return false;
    const QImage& srcImage = *Source->fImpl->Image;
    // The source's own viewport origin is added by hand, as its image is read without a painter
    // transform; the destination gets its origin from p.
    const QRect src(SrcX + Source->fViewportOrg.X, SrcY + Source->fViewportOrg.Y, SrcWidth, SrcHeight);
    // Engines without raster operations draw a plain copy for the bitwise codes.
    if (mode != QPainter::CompositionMode_Source && !HasRasterOps(p)) mode = QPainter::CompositionMode_SourceOver;
    p->setCompositionMode(mode);
    // The destination painter is writing to this very image, so the source area is taken out
    // first; overlapping moves such as scrolling would otherwise read pixels already overwritten.
    if (&srcImage == fImpl->Image)
        p->drawImage(dest, srcImage.copy(src));  // copying within one bitmap goes through a copy
    else
        p->drawImage(dest, srcImage, src);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
    StretchBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source, SourceRect.Left, SourceRect.Top,
               SourceRect.Width(), SourceRect.Height(), fCopyMode);
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
    // Null and empty graphics are skipped. The graphic draws itself on the canvas, here at its
    // natural size.
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, TRect{X, Y, X + Graphic->Width(), Y + Graphic->Height()});
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, R);
}

// ---- clipping ----

TRect TCanvas::ClipRect() {
    // Gives the bounding box of what can be drawn on, so a clip with holes reports its outer
    // edges.
    QRect bounds = TCanvasAccess::DeviceBounds(this);
    if (fImpl->HasClip) bounds = bounds.intersected(fImpl->Clip.boundingRect());
    if (bounds.isEmpty()) return TRect{};
    // QRect's right() is the last column inside, hence the 1 added for an exclusive edge. Columns
    // 0 to 99 with origin 10 are returned as -10 to 90.
    return TRect{bounds.left() - fViewportOrg.X, bounds.top() - fViewportOrg.Y, bounds.right() + 1 - fViewportOrg.X,
                 bounds.bottom() + 1 - fViewportOrg.Y};
}

int32_t TCanvas::SelectClipRect(const TRect* R) {
    Impl& d = *fImpl;
    // Null removes the canvas's clip; a lent painter's base clip still applies.
    if (!R) {
        d.HasClip = false;
        d.Clip = QRegion();
        TCanvasAccess::ApplyPainterState(this);
        return SIMPLEREGION;
    }
    d.HasClip = true;
    // Stored in device coordinates, so moving the viewport origin afterwards leaves the clip in
    // place on the device.
    d.Clip = QRegion(ToQRect(*R).translated(fViewportOrg.X, fViewportOrg.Y));
    TCanvasAccess::ApplyPainterState(this);
    return RegionKind(d.Clip);
}

int32_t TCanvas::IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Impl& d = *fImpl;
    const QRegion r(ToQRect(TRect{Left, Top, Right, Bottom}).translated(fViewportOrg.X, fViewportOrg.Y));
    // With no clip set the rectangle becomes the clip, as if intersected with an unlimited area.
    d.Clip = d.HasClip ? d.Clip.intersected(r) : r;
    d.HasClip = true;
    TCanvasAccess::ApplyPainterState(this);
    return RegionKind(d.Clip);
}

int32_t TCanvas::ExcludeClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Impl& d = *fImpl;
    const QRegion r(ToQRect(TRect{Left, Top, Right, Bottom}).translated(fViewportOrg.X, fViewportOrg.Y));
    // Cutting something out needs an area to cut from. The device bounds serve when no clip is
    // set, and if those are empty, a square from -16777216 to 16777216 stands for everything.
    if (!d.HasClip) {
        QRect all = TCanvasAccess::DeviceBounds(this);
        if (all.isEmpty()) all = QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
        d.Clip = QRegion(all);
    }
    d.Clip = d.Clip.subtracted(r);
    d.HasClip = true;
    TCanvasAccess::ApplyPainterState(this);
    return RegionKind(d.Clip);
}

// A point must pass both the clip, when one is set, and the device bounds, which inside a paint
// event cover only the area being repainted.
bool TCanvas::PtVisible(int32_t X, int32_t Y) {
    const QPoint pt(X + fViewportOrg.X, Y + fViewportOrg.Y);
    if (fImpl->HasClip && !fImpl->Clip.contains(pt)) return false;
    const QRect bounds = TCanvasAccess::DeviceBounds(this);
    return bounds.contains(pt);
}

int32_t TCanvas::SetROP2(int32_t Mode) {
    const int32_t old = GetROP2();
    if (Mode >= R2_BLACK && Mode <= R2_WHITE) {
        // R2 codes run in a different order from the pen modes.
        static constexpr TPenMode ByCode[] = {pmBlack,   pmNotMerge,    pmMaskNotPen, pmNotCopy,
                                              pmMaskPenNot, pmNot,      pmXor,        pmNotMask,
                                              pmMask,    pmNotXor,      pmNop,        pmMergeNotPen,
                                              pmCopy,    pmMergePenNot, pmMerge,      pmWhite};
        // R2 codes start at 1, so the index is one less: R2_COPYPEN is 13 and entry 12 is pmCopy.
        // Codes out of range leave the mode as it was.
        fPen->SetMode(ByCode[Mode - 1]);
    }
    return old;
}

int32_t TCanvas::GetROP2() const {
    // Indexed by the pen mode itself, so the entries must stay in the order of TPenMode; it is the
    // inverse of the table in SetROP2.
    static constexpr int32_t ByMode[] = {R2_BLACK,       R2_WHITE,       R2_NOP,      R2_NOT,
                                         R2_COPYPEN,     R2_NOTCOPYPEN,  R2_MERGEPENNOT, R2_MASKPENNOT,
                                         R2_MERGENOTPEN, R2_MASKNOTPEN,  R2_MERGEPEN, R2_NOTMERGEPEN,
                                         R2_MASKPEN,     R2_NOTMASKPEN,  R2_XORPEN,   R2_NOTXORPEN};
    return ByMode[fPen->Mode()];
}

// Coordinates given to later drawing calls shift, while the stored clip stays fixed on the device.
void TCanvas::SetViewportOrg(int32_t X, int32_t Y) {
    fViewportOrg = TPoint{X, Y};
    TCanvasAccess::ApplyPainterState(this);
}

// Font, pen and brush are copied into objects of their own, so later changes to the canvas's do
// not reach the saved state. The result is the new depth, 1 for the first save, and can be passed
// to RestoreDC.
int32_t TCanvas::SaveDC() {
    Impl& d = *fImpl;
    Impl::TSaved s;
    s.Font = std::make_unique<TFont>();
    s.Font->Assign(fFont.get());
    s.Pen = std::make_unique<TPen>();
    s.Pen->Assign(fPen.get());
    s.Brush = std::make_unique<TBrush>();
    s.Brush->Assign(fBrush.get());
    s.HasClip = d.HasClip;
    s.Clip = d.Clip;
    s.TextAlign = fTextAlign;
    s.BkMode = fBkMode;
    s.PenPos = fPenPos;
    s.Org = fViewportOrg;
    s.JustExtra = d.JustExtra;
    s.JustRem = d.JustRem;
    s.JustCount = d.JustCount;
    s.JustAcc = d.JustAcc;
    s.CopyMode = fCopyMode;
    d.Saved.push_back(std::move(s));
    return static_cast<int32_t>(d.Saved.size());
}

bool TCanvas::RestoreDC(int32_t Level) {
    Impl& d = *fImpl;
    const int32_t n = static_cast<int32_t>(d.Saved.size());
    // Negative levels count back from the newest and positive ones name a depth. With three saved,
    // -1 is index 2 and 1 is index 0; level 0 becomes index -1 and is refused.
    const int32_t index = Level < 0 ? n + Level : Level - 1;
    if (index < 0 || index >= n) return false;
    // Taken out before the resize, which discards this entry and those saved after it.
    Impl::TSaved s = std::move(d.Saved[static_cast<size_t>(index)]);
    d.Saved.resize(static_cast<size_t>(index));
    fFont->Assign(s.Font.get());
    fPen->Assign(s.Pen.get());
    fBrush->Assign(s.Brush.get());
    d.HasClip = s.HasClip;
    d.Clip = s.Clip;
    fTextAlign = s.TextAlign;
    fBkMode = s.BkMode;
    // Assigning the brush can change its stamp. Recording the new one keeps the next ExtTextOut
    // from replacing the background mode just restored.
    d.BrushStamp = fBrush->ChangeStamp();
    fPenPos = s.PenPos;
    fViewportOrg = s.Org;
    d.JustExtra = s.JustExtra;
    d.JustRem = s.JustRem;
    d.JustCount = s.JustCount;
    d.JustAcc = s.JustAcc;
    fCopyMode = s.CopyMode;
    TCanvasAccess::ApplyPainterState(this);
    return true;
}

int32_t TCanvas::GetDeviceCaps(int32_t Index) {
    const QSize b = TCanvasAccess::DeviceSize(this);
    // Resolutions given in the capabilities come first; zero means that the size of the present
    // target is used.
    const int32_t w = fCaps.HorzRes ? fCaps.HorzRes : b.width();
    const int32_t h = fCaps.VertRes ? fCaps.VertRes : b.height();
    switch (Index) {
        case TECHNOLOGY: return fCaps.Technology;
        // Millimetres are pixels * 25.4 / dpi, kept in integers by scaling both by ten: 1920
        // pixels at 96 dpi give 1920 * 254 / 960 = 508.
        case HORZSIZE: return MulDiv(w, 254, fCaps.LogPixelsX * 10);
        case VERTSIZE: return MulDiv(h, 254, fCaps.LogPixelsY * 10);
        case HORZRES: return w;
        case VERTRES: return h;
        case BITSPIXEL: return fCaps.BitsPixel;
        case PLANES: return 1;
        case LOGPIXELSX: return fCaps.LogPixelsX;
        case LOGPIXELSY: return fCaps.LogPixelsY;
        case PHYSICALWIDTH: return fCaps.PhysicalWidth;
        case PHYSICALHEIGHT: return fCaps.PhysicalHeight;
        case PHYSICALOFFSETX: return fCaps.PhysicalOffsetX;
        case PHYSICALOFFSETY: return fCaps.PhysicalOffsetY;
        default: return 0;
    }
}

void TCanvas::Lock() {
    fLock.lock();
    // The count is changed only while the lock is held, which is why Unlock lowers it before
    // releasing. Each Lock or successful TryLock needs one Unlock.
    ++fLockCount;
}

bool TCanvas::TryLock() {
    if (!fLock.try_lock()) return false;
    ++fLockCount;
    return true;
}

void TCanvas::Unlock() {
    --fLockCount;
    fLock.unlock();
}

// ---- interop ----

namespace qt {

void BeginCanvasPaint(TCanvas* Canvas, QPaintDevice* Device) {
    // Ends a device or lent-painter session still open on this canvas, so that its painter is
    // closed or restored first.
    EndCanvasPaint(Canvas);
    TCanvas::Impl& d = *Canvas->GetImpl();
    d.Target = TCanvas::Impl::ttDevice;
    d.Device = Device;
    d.OwnPainter = std::make_unique<QPainter>();
    // On failure the canvas is left with no target, so drawing calls find no painter and do
    // nothing.
    if (!Device || !d.OwnPainter->begin(Device)) {
        d.OwnPainter.reset();
        d.Target = TCanvas::Impl::ttNone;
        d.Device = nullptr;
        return;
    }
    d.Painter = d.OwnPainter.get();
    d.BaseTransform = QTransform();
    // Must come before ApplyPainterState, which would otherwise put the previous paint's clip and
    // origin on the new painter.
    TCanvasAccess::ResetDeviceState(Canvas);
    TDeviceCaps caps = Canvas->DeviceCaps();
    // Only the resolution is taken from the device; the other capabilities stay as they were set.
    caps.LogPixelsX = Device->logicalDpiX();
    caps.LogPixelsY = Device->logicalDpiY();
    Canvas->SetDeviceCaps(caps);
    TCanvasAccess::ApplyPainterState(Canvas);
}

// The painter stays the caller's and must remain alive until EndCanvasPaint. A null or inactive
// one is refused, though an earlier session has been ended by then.
void AttachCanvasPainter(TCanvas* Canvas, QPainter* Painter) {
    EndCanvasPaint(Canvas);
    if (!Painter || !Painter->isActive()) return;
    TCanvas::Impl& d = *Canvas->GetImpl();
    d.Target = TCanvas::Impl::ttPainter;
    d.Painter = Painter;
    // Paired with the restore() in EndCanvasPaint, so saves and restores made on the painter in
    // between must balance.
    Painter->save();
    // Transform and clip are read before the canvas applies its own; they become the base on which
    // its origin and clip are laid, so drawing stays within the caller's area.
    d.BaseTransform = Painter->transform();
    d.BaseHasClip = Painter->hasClipping();
    d.BaseClip = d.BaseHasClip ? Painter->clipRegion() : QRegion();
    TCanvasAccess::ResetDeviceState(Canvas);
    TCanvasAccess::ApplyPainterState(Canvas);
}

// A canvas on a bitmap or without a target is left alone, so a second call does nothing. The
// device or painter must still exist here, because its painter is ended or restored.
void EndCanvasPaint(TCanvas* Canvas) {
    TCanvas::Impl& d = *Canvas->GetImpl();
    if (d.Target == TCanvas::Impl::ttDevice) {
        if (d.OwnPainter && d.OwnPainter->isActive()) d.OwnPainter->end();
        d.OwnPainter.reset();
    } else if (d.Target == TCanvas::Impl::ttPainter) {
        if (d.Painter && d.Painter->isActive()) d.Painter->restore();
    } else {
        return;
    }
    d.Painter = nullptr;
    d.Device = nullptr;
    d.Target = TCanvas::Impl::ttNone;
    // Clearing the base values keeps a lent painter's transform and clip from affecting what the
    // canvas draws on next.
    d.BaseTransform = QTransform();
    d.BaseHasClip = false;
    d.BaseClip = QRegion();
}

QPainter* CanvasPainter(TCanvas* Canvas) { return TCanvasAccess::Painter(Canvas); }

}  // namespace qt

}  // namespace kesto
