// Canvas state: clipping, saved states, device capabilities, origin, locking, text in
// rectangles, and the drawing attributes' own rules.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <thread>

#include "GraphicsTestSupport.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {
namespace {

// Checks what a canvas remembers between calls: clip, saved states, viewport origin, device
// capabilities and lock count, along with the rules of fonts, pens and brushes. Clip and origin
// are confirmed by fills read back as pixels, because the getters alone would not show that
// drawing obeys them. CanvasState tests start with a red brush on a white 100 by 50 bitmap, whose
// canvas is C. The last test paints on Qt images and a PDF page, where the canvas paint is ended
// before the painter or device behind it goes away.
class CanvasState : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeWhite(fBmp, 100, 50);
        C = fBmp.Canvas();
        C->Brush()->SetColor(clRed);
    }
    TBitmap fBmp;
    TCanvas* C = nullptr;
};

TEST_F(CanvasState, ClipRectanglesAndRegions) {
    EXPECT_EQ(C->ClipRect(), (TRect{0, 0, 100, 50}));
    EXPECT_EQ(IntersectClipRect(C, 10, 10, 60, 40), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(C, 20, 20, 30, 30), COMPLEXREGION);
    EXPECT_EQ(C->ClipRect(), (TRect{10, 10, 60, 40}));
    C->FillRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(fBmp.Pixel(5, 5), clWhite);
    EXPECT_EQ(fBmp.Pixel(15, 15), clRed);
    EXPECT_EQ(fBmp.Pixel(25, 25), clWhite);  // excluded
    EXPECT_EQ(fBmp.Pixel(60, 20), clWhite);
    EXPECT_FALSE(C->PtVisible(25, 25));
    EXPECT_TRUE(C->PtVisible(15, 15));
    const TRect none{0, 0, 0, 0};
    // An empty rectangle selects a clip that lets nothing through; a null pointer, used further
    // down, removes the clip. The two must not be mixed up.
    EXPECT_EQ(C->SelectClipRect(&none), NULLREGION);
    C->Brush()->SetColor(clBlue);
    C->FillRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(fBmp.Pixel(15, 15), clRed);
    C->SelectClipRect(nullptr);
    C->FillRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(fBmp.Pixel(25, 25), clBlue);
}

TEST_F(CanvasState, SaveAndRestoreTheDrawingState) {
    C->Font()->SetName(u"Courier New");
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(3, 4);
    C->SetTextJustification(7, 2);
    const int level = SaveDC(C);
    EXPECT_EQ(level, 1);
    C->Font()->SetName(u"Times New Roman");
    C->Pen()->SetColor(clLime);
    C->Brush()->SetColor(clBlue);
    C->SetTextAlign(TA_LEFT);
    C->IntersectClipRect(0, 0, 5, 5);
    C->SetViewportOrg(10, 10);
    C->MoveTo(50, 50);
    EXPECT_EQ(SaveDC(C), 2);
    ASSERT_TRUE(RestoreDC(C, 1));  // back past both levels
    EXPECT_EQ(StringToUtf8(C->Font()->Name()), "Courier New");
    EXPECT_EQ(C->Pen()->Color(), clBlack);
    EXPECT_EQ(C->Brush()->Color(), clRed);
    EXPECT_EQ(C->TextAlign(), TA_BASELINE | TA_UPDATECP);
    EXPECT_EQ(C->PenPos(), (TPoint{3, 4}));
    EXPECT_EQ(C->ViewportOrg(), (TPoint{0, 0}));
    EXPECT_EQ(C->ClipRect(), (TRect{0, 0, 100, 50}));
    // A negative level counts back from the newest saved state. Restoring level 1 dropped level 2
    // as well, so the stack is empty and the call returns false.
    EXPECT_FALSE(C->RestoreDC(-1));  // nothing left
    // The justification error term came back too: 7 over 2 gives 3, then 4.
    C->ExtTextOut(0, 0, 0, nullptr, u" ", 1);
    // 7 over 2 breaks is 3 with remainder 1. The error term starts at 1 / 2 = 0, reaches 1 at the
    // first space (3 pixels) and 2 at the second (3 + 1), 7 in all.
    EXPECT_EQ(C->PenPos().X, 3 + C->TextWidth(u" ") + 3);
    C->ExtTextOut(0, 0, 0, nullptr, u" ", 1);
    EXPECT_EQ(C->PenPos().X, 3 + 2 * C->TextWidth(u" ") + 7);
}

TEST_F(CanvasState, ViewportOriginMovesDrawingAndClip) {
    C->SetViewportOrg(20, 10);
    C->FillRect(TRect{0, 0, 5, 5});
    EXPECT_EQ(fBmp.Pixel(20, 10), clRed);
    EXPECT_EQ(fBmp.Pixel(19, 10), clWhite);
    EXPECT_EQ(C->Pixels(0, 0), clRed);
    // The clip is given in logical coordinates: the device area 0 to 100 by 0 to 50 less the
    // origin (20, 10) runs from (-20, -10) to (80, 40).
    EXPECT_EQ(C->ClipRect(), (TRect{-20, -10, 80, 40}));
    C->IntersectClipRect(0, 0, 2, 2);
    C->SetViewportOrg(0, 0);  // the clip stays where it is on the device
    C->Brush()->SetColor(clBlue);
    C->FillRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(fBmp.Pixel(21, 11), clBlue);
    // (22, 12) is just outside the kept clip, device 20 to 21 by 10 to 11, and still shows red
    // from the first fill.
    EXPECT_EQ(fBmp.Pixel(22, 12), clRed);
}

TEST(CanvasCaps, DeviceCapabilitiesAndPrinterValues) {
    // A canvas without a target answers with screen values, so it can measure text but has no
    // handle and an empty clip.
    TCanvas c;
    EXPECT_EQ(GetDeviceCaps(&c, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(&c, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(c.GetDeviceCaps(PHYSICALWIDTH), 0);
    EXPECT_FALSE(c.HandleAllocated());
    EXPECT_EQ(c.ClipRect(), (TRect{}));
    // A printer page at 600 dpi (A4), as the printing code sets it.
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    caps.LogPixelsX = caps.LogPixelsY = 600;
    caps.PhysicalWidth = 4960;
    caps.PhysicalHeight = 7016;
    caps.HorzRes = 4760;
    caps.VertRes = 6816;
    caps.PhysicalOffsetX = caps.PhysicalOffsetY = 100;
    c.SetDeviceCaps(caps);
    // HORZSIZE is not set above; it follows from the others in millimetres, 4760 / 600 * 25.4 =
    // 201.5, rounded to 202. An index that is not known gives 0.
    struct {
        int Index, Value;
    } expected[] = {{LOGPIXELSX, 600}, {LOGPIXELSY, 600},     {HORZRES, 4760},        {VERTRES, 6816},
                    {PHYSICALWIDTH, 4960}, {PHYSICALHEIGHT, 7016}, {PHYSICALOFFSETX, 100}, {PHYSICALOFFSETY, 100},
                    {HORZSIZE, 202},   {TECHNOLOGY, DT_RASPRINTER}, {12345, 0}};
    for (const auto& e : expected) EXPECT_EQ(c.GetDeviceCaps(e.Index), e.Value) << e.Index;
    // Measuring on it: a font sized in points at the printer's resolution.
    c.Font()->SetPixelsPerInch(600);
    // The resolution has to be set first, because SetSize turns points into a height with it: 10 *
    // 600 / 72 = 83.3, so -83. The minus sign marks a height without internal leading, which the
    // metrics check below relies on.
    c.Font()->SetSize(10);
    EXPECT_EQ(c.Font()->Height(), -83);
    TTextMetric tm;
    ASSERT_TRUE(c.GetTextMetrics(tm));
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 83);
    // Drawing without a target changes nothing but the current position.
    c.SetTextAlign(TA_UPDATECP);
    c.ExtTextOut(0, 0, 0, nullptr, u"abc", 3);
    EXPECT_EQ(c.PenPos().X, c.TextWidth(u"abc"));
    c.LineTo(5, 5);
    c.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(c.Pixels(1, 1), -1);
}

TEST(CanvasLock, SerialisesThreads) {
    TCanvas c;
    c.Lock();
    EXPECT_EQ(c.LockCount(), 1);
    bool gotIt = true;
    // It has to be another thread, since the owner may lock again. Joining before gotIt is read
    // keeps the two threads from using it at once.
    std::thread t([&] { gotIt = c.TryLock(); });
    t.join();
    EXPECT_FALSE(gotIt);
    c.Lock();  // the owner may lock again
    EXPECT_EQ(c.LockCount(), 2);
    c.Unlock();
    c.Unlock();
    std::thread u([&] {
        gotIt = c.TryLock();
        if (gotIt) c.Unlock();
    });
    u.join();
    EXPECT_TRUE(gotIt);
}

TEST_F(CanvasState, DrawTextWrapsAlignsAndMeasures) {
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-12);
    C->Brush()->SetStyle(bsClear);
    TTextMetric tm;
    C->GetTextMetrics(tm);
    TRect r{0, 0, 60, 0};
    const String text = u"one two three four five";
    // With DT_CALCRECT nothing is drawn; the rectangle is resized to fit. EXPECT_EQ holds r.Bottom
    // by reference, so it compares the value DrawText has just written, and since Top is 0 that is
    // also the height returned.
    EXPECT_EQ(C->DrawText(text, r, DT_WORDBREAK | DT_CALCRECT), r.Bottom);
    EXPECT_GT(r.Bottom / tm.tmHeight, 1);  // wrapped onto several lines
    EXPECT_EQ(r.Bottom % tm.tmHeight, 0);
    EXPECT_EQ(r.Right, 60);  // every line fits
    // A word longer than the line is cut between characters.
    TRect narrow{0, 0, C->TextWidth(u"abc"), 0};
    C->DrawText(u"abcdefghi", narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(narrow.Bottom, 3 * tm.tmHeight);
    TRect single{0, 0, 10, 0};
    // The rectangle starts at 0, so Right is the measured width. A double ampersand counts as one,
    // a single one is dropped as an accelerator prefix, and DT_NOPREFIX makes it count as plain
    // text.
    C->DrawText(u"a&&b", single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.Right, C->TextWidth(u"a&b"));
    C->DrawText(u"a&bc", single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.Right, C->TextWidth(u"abc"));
    C->DrawText(u"a&bc", single, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(single.Right, C->TextWidth(u"a&bc"));
    // Right alignment ends the text at the rectangle's right edge.
    TRect line{0, 10, 100, 30};
    C->Font()->SetColor(clBlack);
    C->DrawText(u"ll", line, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    int rightmost = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 10; y < 30; ++y)
            if (fBmp.Pixel(x, y) != clWhite) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 100 - C->TextWidth(u"l"));
    EXPECT_LT(rightmost, 100);
}

TEST(DrawingAttributes, FontSizeHeightAndChanges) {
    TFont f;
    EXPECT_EQ(StringToUtf8(f.Name()), "Arial");
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.PixelsPerInch(), 96);
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);  // -MulDiv(10, 96, 72)
    f.SetHeight(20);             // a cell height
    // A positive height gives a negative size: -(20 * 72 / 96) = -15.
    EXPECT_EQ(f.Size(), -15);
    f.SetHeight(20);  // no change, no event
    f.SetStyle({fsBold, fsUnderline});
    f.SetName(u"");  // an empty name keeps the face
    // SetSize, the first SetHeight and SetStyle raise one event each; the repeated height and the
    // empty name raise none.
    EXPECT_EQ(changes, 3);
    f.SetPixelsPerInch(300);
    EXPECT_EQ(f.Height(), 20);
    TFont g;
    // f is at 300 dpi and g at 96. At the same height 20 they would have different sizes, -5 and
    // -15, so Assign recomputes the height to keep the size.
    g.Assign(&f);  // other resolution: the point size is kept
    EXPECT_EQ(g.Size(), f.Size());
    EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsUnderline}));
    // MulDiv rounds to nearest instead of cutting off: -8.25 gives -8 and 7.5 gives 8. A zero
    // divisor gives -1.
    EXPECT_EQ(MulDiv(-11, 72, 96), -8);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    TBrush b;
    b.SetStyle(bsClear);
    b.SetColor(clRed);  // a colour makes a clear brush solid
    EXPECT_EQ(b.Style(), bsSolid);
    TPen p;
    const uint32_t stamp = p.ChangeStamp();
    p.SetWidth(3);
    EXPECT_NE(p.ChangeStamp(), stamp);
    EXPECT_EQ(PenStylePeriod(psInsideFrame), 1);
}

TEST(DrawingAttributes, PublishedProperties) {
    TFont f;
    f.SetColor(clRed);
    f.SetStyle({fsItalic});
    const TPropList list = GetPropList(&f);
    for (const char16_t* name : {u"Charset", u"Color", u"Height", u"Name", u"Orientation", u"Pitch", u"Quality", u"Style"})
        EXPECT_NE(list.Find(name), nullptr) << StringToUtf8(name);
    EXPECT_EQ(GetOrdProp(&f, u"Color"), clRed);
    EXPECT_EQ(GetOrdProp(&f, u"Style"), 2);
    SetStrProp(&f, u"Name", u"Courier New");
    EXPECT_EQ(StringToUtf8(f.Name()), "Courier New");
    EXPECT_TRUE(list.Find(u"Height")->IsStoredValue(&f));  // always stored
    EXPECT_FALSE(list.Find(u"Pitch")->IsStoredValue(&f));  // default
    EXPECT_FALSE(list.Find(u"Size")->IsStoredValue(&f));   // follows Height
    // Writing Size goes through to Height: 12 * 96 / 72 = 16. That is why Height is stored and
    // Size is not.
    SetOrdProp(&f, u"Size", 12);
    EXPECT_EQ(f.Height(), -16);
    TPen p;
    EXPECT_NE(GetPropList(&p).Find(u"Mode"), nullptr);
    SetOrdProp(&p, u"Style", psDot);
    EXPECT_EQ(p.Style(), psDot);
    TBrush b;
    EXPECT_EQ(GetOrdProp(&b, u"Color"), clWhite);
    String ident;
    EXPECT_TRUE(ColorToIdentName(clWindow, ident));  // streaming knows the colour names
    EXPECT_EQ(StringToUtf8(ident), "clWindow");
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

TEST(CanvasDevices, PaintsOnImagesAndPdfPagesThroughInterop) {
    qt::EnsureApplication();
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas c;
    qt::BeginCanvasPaint(&c, &image);
    EXPECT_TRUE(c.HandleAllocated());
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 60, 30}));
    c.Brush()->SetColor(clBlue);
    c.FillRect(TRect{0, 0, 10, 10});
    c.InvertRect(TRect{5, 5, 15, 15});
    qt::EndCanvasPaint(&c);
    EXPECT_FALSE(c.HandleAllocated());
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(7, 7), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(12, 12), qRgb(0, 0, 0));

    // A caller's painter (a print job's) keeps its own state after the canvas is done.
    QImage other(20, 20, QImage::Format_RGB32);
    other.fill(Qt::white);
    QPainter painter(&other);
    painter.setPen(Qt::red);
    qt::AttachCanvasPainter(&c, &painter);
    c.SetViewportOrg(5, 5);
    c.Pen()->SetColor(clLime);
    c.MoveTo(0, 0);
    c.LineTo(5, 0);
    qt::EndCanvasPaint(&c);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_TRUE(painter.transform().isIdentity());
    // Ending the canvas paint leaves the caller's painter open, so its owner ends it, here before
    // the image is read.
    painter.end();
    EXPECT_EQ(other.pixel(5, 5), qRgb(0, 255, 0));

    // The caller's origin and clip stay in force under the canvas's own.
    QImage clipped(40, 40, QImage::Format_RGB32);
    clipped.fill(Qt::white);
    QPainter outer(&clipped);
    outer.translate(10, 10);
    outer.setClipRect(QRect(0, 0, 5, 5));
    c.SetTextAlign(TA_BASELINE);
    qt::AttachCanvasPainter(&c, &outer);
    // A new paint target starts a fresh device state: origin, clip, alignment.
    EXPECT_EQ(c.ViewportOrg(), (TPoint{0, 0}));
    EXPECT_EQ(c.TextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 5, 5}));
    // Clearing the canvas's own clip must not lift the caller's, so this fill still stops at 5.
    c.SelectClipRect(nullptr);
    c.Brush()->SetColor(clRed);
    c.FillRect(TRect{0, 0, 40, 40});
    const TRect inner{2, 2, 30, 30};
    c.SelectClipRect(&inner);
    EXPECT_EQ(c.ClipRect(), (TRect{2, 2, 5, 5}));
    c.Brush()->SetColor(clBlue);
    c.FillRect(TRect{0, 0, 40, 40});
    qt::EndCanvasPaint(&c);
    EXPECT_TRUE(outer.hasClipping());
    outer.end();
    EXPECT_EQ(clipped.pixel(10, 10), qRgb(255, 0, 0));
    // Device (13, 13) is canvas (3, 3), inside both clips; (15, 15) is the first pixel past the
    // caller's clip.
    EXPECT_EQ(clipped.pixel(13, 13), qRgb(0, 0, 255));
    EXPECT_EQ(clipped.pixel(15, 15), qRgb(255, 255, 255));
    EXPECT_EQ(clipped.pixel(9, 9), qRgb(255, 255, 255));

    // A PDF page: no raster operations there, so inversions and modes degrade, never fail.
    const QString path = QString::fromStdString(test::OutputDir() + "/graphics_page.pdf");
    {
        // The inner block destroys the writer before the file size is read, so the file is
        // finished by then. The canvas paint has to end earlier still, while the writer exists.
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        TCanvas page;
        qt::BeginCanvasPaint(&page, &pdf);
        EXPECT_EQ(page.GetDeviceCaps(LOGPIXELSY), 300);
        page.Font()->SetPixelsPerInch(300);
        page.Font()->SetSize(12);
        page.SetTextAlign(TA_BASELINE | TA_UPDATECP);
        page.MoveTo(300, 300);
        page.ExtTextOut(0, 0, 0, nullptr, u"Printed text", 12);
        EXPECT_EQ(page.PenPos().X, 300 + page.TextWidth(u"Printed text"));
        page.Pen()->SetMode(pmNotXor);
        page.LineTo(900, 300);
        page.InvertRect(TRect{0, 0, 100, 100});
        qt::EndCanvasPaint(&page);
    }
    EXPECT_GT(QFileInfo(path).size(), 500);
}

}  // namespace
}  // namespace kesto
