// The print preview window: paging, zoom, the page drawn exactly as the printer draws it,
// dragging margins, columns and the mouse wheel.
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "print/kspprev.h"
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

// Form is a member of the derived struct, so it is destroyed before the fixture whose printer it
// points to.
struct TPreviewCase : TPrintCase {
    std::unique_ptr<TFrmKSPrintPreview> Form;
    TPreviewCase(const String& Text, const std::string& Name, int Pages = 0) : TPrintCase(Text, Name) {
        Application->Initialize();
        if (Pages > 0) {
            Pr->FormatPrint();
            // LinesPerPage is known only after a layout, hence FormatPrint first. With 50 lines, 1
            // column and Pages 3 the memo gets 150 lines; Pages 0 keeps Text as passed.
            Memo->SetText(NumberedLines(Pr->LinesPerPage() * Pr->Columns() * Pages));
        }
        Form = std::make_unique<TFrmKSPrintPreview>(nullptr);
        // Assigned before Show, so the form has its printer when it first appears.
        Form->KSPrinter = Pr.get();
        Form->Show();
        Application->ProcessMessages();
    }
    void Zoom(const char16_t* Item) {
        for (int32_t i = 0; i < Form->cbZoom->ItemCount(); ++i)
            if (Form->cbZoom->Item(i) == Item) Form->cbZoom->SetItemIndex(i);
        // Called directly, so the new choice takes effect without relying on the index change to
        // raise an event. An Item that is not in the list leaves the index as it was.
        Form->cbZoomChange();
    }
};

// Compares the half-open rectangle R, so Right and Bottom are excluded. Where is written only on a
// mismatch, and both bitmaps must cover R.
bool SamePixels(TBitmap& A, TBitmap& B, const TRect& R, std::string& Where) {
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y)) {
                // At the first difference R is scanned again from the start to count the differing
                // pixels and find the box around them, which tells a shifted glyph from a wholly
                // different page. n starts at 0 because that scan meets this pixel again.
                int n = 0, x0 = x, x1 = x, y0 = y, y1 = y;
                for (int yy = R.Top; yy < R.Bottom; ++yy)
                    for (int xx = R.Left; xx < R.Right; ++xx)
                        if (A.Pixel(xx, yy) != B.Pixel(xx, yy)) {
                            ++n;
                            x0 = std::min(x0, xx), x1 = std::max(x1, xx), y0 = std::min(y0, yy), y1 = std::max(y1, yy);
                        }
                Where = std::to_string(n) + " pixels in " + std::to_string(x0) + "," + std::to_string(y0) + " .. " +
                        std::to_string(x1) + "," + std::to_string(y1);
                return false;
            }
    return true;
}

// The page as the printer component draws it at Zoom, on white.
void PrintedImage(TKestoMemoPrinter* Pr, int32_t Page, float Zoom, int W, int H, TBitmap& Out) {
    Out.SetSize(W, H);
    Out.Canvas()->Brush()->SetColor(clWhite);
    Out.Canvas()->FillRect(TRect{0, 0, W, H});
    Pr->DrawPage(Out.Canvas(), Printer()->Canvas(), Page, Zoom, false);
}

TEST(Preview, PagingButtonsFollowThePage) {
    TPreviewCase c(u"x", "preview-paging", 3);
    EXPECT_EQ(c.Form->PageLabel(), u"Page 1/3");
    EXPECT_FALSE(c.Form->btnPrevious->Enabled());
    EXPECT_TRUE(c.Form->btnNextPage->Enabled());
    c.Form->BtnNextPageClick();
    // Labels count pages from 1 while CurrentPage counts from 0.
    EXPECT_EQ(c.Form->LblPage->Caption(), u"Page 2/3");
    EXPECT_TRUE(c.Form->btnPrevious->Enabled());
    c.Form->BtnNextPageClick();
    // One click more than there are pages: the index goes 1, 2 and then stays at 2, the last page.
    c.Form->BtnNextPageClick();
    EXPECT_EQ(c.Form->CurrentPage(), 2);
    EXPECT_FALSE(c.Form->btnNextPage->Enabled());
    TPreviewCase one(u"one page", "preview-one-page");
    EXPECT_FALSE(one.Form->btnPrevious->Enabled());
    EXPECT_FALSE(one.Form->btnNextPage->Enabled());
}

TEST(Preview, ZoomChoices) {
    TPreviewCase c(u"text", "preview-zoom");
    const int32_t CW = c.Form->sbPreview->ClientWidth();
    ASSERT_GT(CW, 100);
    // The zoom is screen pixels per printer pixel, with 20 pixels kept free: a client width of 820
    // and a page 8000 wide give 800 / 8000 = 0.1.
    EXPECT_NEAR(c.Form->ZoomFact, (CW - 20.0f) / c.Pr->PageWidth(), 1e-6);  // "Page width" at first
    EXPECT_EQ(c.Form->PBPreview->Width(), TksPrintPages::R(c.Pr->PageWidth() * double(c.Form->ZoomFact)));
    c.Zoom(u"100%");
    // Real size is the ratio of the two resolutions: a 96 dpi screen and a 600 dpi printer give
    // 0.16, and 200% gives 0.32.
    EXPECT_FLOAT_EQ(c.Form->ZoomFact, float(Screen->PixelsPerInch()) / c.Pr->YPPI());
    c.Zoom(u"200%");
    EXPECT_FLOAT_EQ(c.Form->ZoomFact, 2.0f * Screen->PixelsPerInch() / c.Pr->YPPI());
    c.Zoom(u"Whole page");
    EXPECT_LE(c.Form->PBPreview->Height(), c.Form->sbPreview->ClientHeight() - 19);
    // A window too small for any page: the zoom stays positive and the page is drawn.
    c.Form->SetClientSize(40, 60);
    Application->ProcessMessages();
    c.Form->sbPreviewResize();
    EXPECT_GE(c.Form->ZoomFact, ksMinPreviewZoom);
    TBitmap B;
    c.Form->PBPreview->PaintTo(&B);
}

TEST(Preview, ThePageIsThePrintedPagePixelForPixel) {
    TPreviewCase c(u"", "preview-pixels");
    c.Memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    // Mixes a tab, a coloured comment and marked text. With two columns the first form feed moves
    // on to the second column and the next one to a new page, which gives the page of index 1
    // compared at the end.
    c.Memo->SetText(NumberedLines(40) + u"\r\n\tint /* comment */ " + Hilite + u"marked" + Hilite + u"\r\n\fnext column\r\n\fnext page");
    c.Memo->setParBackgnd(2, clLime);
    c.Pr->SetHeader(u"Page {p} of {pp}");
    c.Pr->SetFooter(u"footer & more");
    c.Pr->SetHeaderLineWidth(2);
    c.Pr->SetLineNumbers(true);
    c.Pr->SetColumns(2);
    // The printer's settings changed after the form was first shown, so its show handler is run
    // again before comparing.
    c.Form->FormShow();
    for (const char16_t* Z : {u"Page width", u"50%", u"150%"}) {
        c.Zoom(Z);
        TBitmap Shown, Printed;
        c.Form->PBPreview->PaintTo(&Shown);
        // The expected image takes its size from the shown one, so both cover the same rectangle.
        const int W = Shown.Width(), H = Shown.Height();
        PrintedImage(c.Pr.get(), 0, c.Form->ZoomFact, W, H, Printed);
        std::string Where;
        // The message carries the first three characters of the choice: "Pag", "50%" or "150".
        EXPECT_TRUE(SamePixels(Shown, Printed, TRect{0, 0, W, H}, Where)) << std::string(Z, Z + 3) << " at " << Where;
        // A repaint of a few rows draws those rows as the whole page does.
        const int32_t P = c.Pr->LinePitch();
        const double Z0 = c.Form->ZoomFact, T = c.Pr->YPPI() * c.Pr->MarginTop();
        TRect Band{0, int32_t((T + 5 * P) * Z0), W, int32_t((T + 9 * P) * Z0)};
        TBitmap Part;
        Part.SetSize(W, H);
        c.Form->PBPreviewPaint(Part.Canvas(), Band);
        // One line pitch is left out at either end, where the band may cut through a row. With the
        // same numbers rows 144 to 176 are compared.
        const TRect Inner{0, int32_t((T + 6 * P) * Z0), W, int32_t((T + 8 * P) * Z0)};
        EXPECT_TRUE(SamePixels(Part, Printed, Inner, Where)) << "rows 6 to 8 at " << Where;
    }
    c.Form->BtnNextPageClick();
    ASSERT_EQ(c.Form->CurrentPage(), 1);
    TBitmap Shown, Printed;
    c.Form->PBPreview->PaintTo(&Shown);
    // The loop left the zoom at 150%, so the second page is compared at that size.
    PrintedImage(c.Pr.get(), 1, c.Form->ZoomFact, Shown.Width(), Shown.Height(), Printed);
    std::string Where;
    EXPECT_TRUE(SamePixels(Shown, Printed, TRect{0, 0, Shown.Width(), Shown.Height()}, Where)) << Where;
}

TEST(Preview, DraggingMarginsChangesTheLayout) {
    TPreviewCase c(u"x", "preview-margins", 2);
    c.Form->btnMargins->SetDown(true);
    // Taken before any drag, since the later clamp check needs the right line's position.
    const int32_t L = c.Form->LeftMarginLine(), R = c.Form->RightMarginLine();
    const float Z = c.Form->ZoomFact;
    c.Form->PBPreviewMouseMove({}, L + 1, 200);
    EXPECT_EQ(c.Form->PBPreview->Cursor(), crHSplit);
    // 40 pixels away from the left line but exactly on the top one, so the vertical split cursor
    // is expected.
    c.Form->PBPreviewMouseMove({}, L + 40, c.Form->TopMarginLine());
    EXPECT_EQ(c.Form->PBPreview->Cursor(), crVSplit);
    c.Form->PBPreviewMouseDown(mbLeft, {}, L + 1, 200);
    EXPECT_EQ(c.Form->MouseState(), kmdLeft);
    c.Form->PBPreviewMouseMove({ssLeft}, L + 30, 200);
    c.Form->PBPreviewMouseUp(mbLeft, {}, L + 30, 200);
    EXPECT_EQ(c.Form->MouseState(), kmdNone);
    // Dividing by zoom and printer resolution turns a screen position into a margin in inches: 96
    // / (0.16 * 600) = 1.
    EXPECT_NEAR(c.Pr->MarginLeft(), (L + 30) / (Z * c.Pr->XPPI()), 1e-4);
    // The line is a whole pixel computed back from the margin, so rounding may move it by one.
    EXPECT_NEAR(c.Form->LeftMarginLine(), L + 30, 1);
    // Onto the right line: it stops 10 pixels before it.
    c.Form->PBPreviewMouseDown(mbLeft, {}, c.Form->LeftMarginLine(), 200);
    // No move is sent between press and release, so the release position alone must set the
    // margin.
    c.Form->PBPreviewMouseUp(mbLeft, {}, R + 50, 200);
    EXPECT_NEAR(c.Form->LeftMarginLine(), R - 10, 1);
    // The top margin far down: fewer lines a page, more pages.
    const int32_t Pages = c.Pr->PageCount();
    c.Form->PBPreviewMouseDown(mbLeft, {}, 5, c.Form->TopMarginLine());
    ASSERT_EQ(c.Form->MouseState(), kmdTop);
    c.Form->PBPreviewMouseUp(mbLeft, {}, 5, c.Form->BottomMarginLine() / 2);
    // No FormatPrint is called here: the page count must already reflect the margin once the
    // button is released.
    EXPECT_GT(c.Pr->PageCount(), Pages);
    // Without the margins shown the mouse drags nothing.
    c.Form->btnMargins->SetDown(false);
    c.Form->PBPreviewMouseDown(mbLeft, {}, c.Form->LeftMarginLine(), 200);
    EXPECT_EQ(c.Form->MouseState(), kmdNone);
}

TEST(Preview, ColumnsAndNumbersFromTheToolRow) {
    TPreviewCase c(u"x", "preview-columns", 2);
    EXPECT_EQ(c.Form->udColumns->Position(), 1);
    EXPECT_FALSE(c.Form->btnNumbers->Down());
    c.Form->udColumns->SetPosition(2);
    c.Form->udColumnsClick();
    EXPECT_EQ(c.Pr->Columns(), 2);
    c.Pr->FormatPrint();
    // Text filling two pages of one column takes one page when there are two columns.
    EXPECT_EQ(c.Pr->PageCount(), 1);
    c.Form->btnNumbers->SetDown(true);
    c.Form->btnNumbersClick();
    EXPECT_TRUE(c.Pr->LineNumbers());
}

TEST(Preview, AScreenshotOfTheWindow) {
    TPreviewCase c(u"", "preview-window");
    c.Memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    c.Memo->SetText(NumberedLines(30) + u"\r\n/* a comment */ and " + Hilite + u"marked" + Hilite + u" text");
    c.Pr->SetHeader(u"Page {p} of {pp}");
    c.Pr->SetLineNumbers(true);
    c.Form->SetClientSize(800, 600);
    c.Form->FormShow();
    c.Form->btnMargins->SetDown(true);
    c.Zoom(u"Whole page");
    Application->ProcessMessages();
    TBitmap Shot;
    c.Form->PaintWindowTo(&Shot);
    ASSERT_GE(Shot.Width(), 800);
    Shot.SaveToFile((OutputDir() / "preview-window.png").u16string());
    // The page is white on the grey area, left and right of it grey.
    const int32_t y = 41 + 10 + c.Form->PBPreview->Height() / 2;
    // The mask drops the top byte, so the comparison sees colour only.
    EXPECT_EQ(Shot.Pixel(c.Form->PBPreview->Left() + c.Form->PBPreview->Width() / 2, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(Shot.Pixel(3, y) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Preview, TheWheelScrollsDownOrSideways) {
    TPreviewCase c(u"x", "preview-wheel", 1);
    // Large enough for the page to exceed the window both ways; otherwise there would be nothing
    // to scroll.
    c.Zoom(u"500%");
    Application->ProcessMessages();
    // A negative delta moves down, and the same delta with Shift held moves sideways.
    EXPECT_TRUE(c.Form->FormMouseWheel({}, -120, true));
    EXPECT_GT(c.Form->sbPreview->VertScrollPos(), 0);
    EXPECT_EQ(c.Form->sbPreview->HorzScrollPos(), 0);
    EXPECT_TRUE(c.Form->FormMouseWheel({ssShift}, -120, true));
    EXPECT_GT(c.Form->sbPreview->HorzScrollPos(), 0);
    // With the last argument false the handler reports the wheel as not handled.
    EXPECT_FALSE(c.Form->FormMouseWheel({}, -120, false));
}

TEST(Preview, TheWindowOfPreviewFollowsThePrintersSettings) {
    // Uses the plain print fixture because Preview creates its own window.
    TPrintCase c(u"x", "preview-modal");
    Application->Initialize();
    c.Pr->FormatPrint();
    c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 3));
    c.Pr->SetPreviewTitle(u"Proof");
    bool Shown = false;
    c.Pr->OnPreview = [&](TObject* Sender) {
        auto* F = static_cast<TFrmKSPrintPreview*>(Sender);
        EXPECT_EQ(F->Caption(), u"Proof");
        EXPECT_EQ(c.Pr->PreviewForm(), F);
        // Assigning OnShow puts this lambda in the handler's place, so it has to call FormShow
        // itself.
        F->OnShow = [&, F](TObject*) {
            F->FormShow();
            F->SetCurrentPage(2);
            // Three pages of one column fit on one page of three, so the current index 2 is no
            // longer valid and falls back to 0.
            c.Pr->SetColumns(3);  // one page now: the window follows
            EXPECT_EQ(F->CurrentPage(), 0);
            EXPECT_EQ(F->PageLabel(), u"Page 1/1");
            // Back to one column there are three pages again, so index 2 can be chosen once more.
            c.Pr->SetColumns(1);
            F->SetCurrentPage(2);
            c.Pr->HeaderFont()->SetSize(30);  // a font change lays out again too
            EXPECT_EQ(F->CurrentPage(), 2);
            Shown = true;
            // Ends the preview from inside; Preview returns only once the window has closed.
            F->Close();
        };
    };
    c.Pr->Preview();
    // Without this check a window that never appeared would skip the expectations in the handlers
    // unnoticed.
    EXPECT_TRUE(Shown);
    EXPECT_EQ(c.Pr->PreviewForm(), nullptr);
}

}  // namespace
}  // namespace kesto::printtest
