/*
 * Keeps a page image in step with the printer component's layout. The zoom list and window size
 * feed the resize handler, which derives ZoomFact, the four margin lines in image pixels and the
 * paint box bounds; painting and margin dragging then read those shared values. A drag changes
 * fMouseState and fLastPos until the mouse is released, when the new margin goes to the printer
 * and the zoom code runs again. KSPrinter has to be set before the form is shown, since showing it
 * runs the first layout. Handlers that need the printer do nothing, or only repaint, while it is
 * null.
 */
#include "print/PrintPreview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/controls/Application.h"
#include "platform/graphics/Cursors.h"

namespace kesto {

namespace {

int32_t R(double X) { return TksPrintPages::R(X); }

// The digits and sign from std::to_string are ASCII, so widening them one char at a time gives the
// right text.
String Num(int64_t n) {
    const std::string s = std::to_string(n);
    return String(s.begin(), s.end());
}

// Zoom items with a fixed factor of actual size, in the order of the list.
constexpr float kZoomFactors[] = {5.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f};
// Items 0 to 5 index kZoomFactors; 6 and 7 have no fixed factor and are worked out from the window
// size. These numbers must follow the order in which BuildControls fills cbZoom.
constexpr int32_t kPageWidthItem = 6;
constexpr int32_t kWholePageItem = 7;
// Within this many pixels of a margin line the mouse takes it.
constexpr int32_t kNear = 2;

}  // namespace

// KSPrinter is still null here, so a zoom or resize event raised during construction ends at the
// early return in sbPreviewResize. The item is selected after BuildControls because cbZoom does
// not exist before it.
TFrmKSPrintPreview::TFrmKSPrintPreview(TComponent* AOwner) : TForm(AOwner) {
    SetClientSize(627, 463);
    BuildControls();
    // FormCreate: the page fills the window's width at first.
    cbZoom->SetItemIndex(kPageWidthItem);
}

TFrmKSPrintPreview::~TFrmKSPrintPreview() = default;

// Nothing here is deleted by this class: each control is created with an owner, which is the form
// or, for the paint box, the scroll box. The handlers only forward to the public methods, so those
// can also be called directly.
void TFrmKSPrintPreview::BuildControls() {
    auto Button = [this](const char16_t* Caption, const char16_t* Hint) {
        auto* B = new TSpeedButton(this);
        B->SetCaption(Caption);
        B->SetHint(Hint);
        return B;
    };
    btnPrint = Button(u"&Print", u"Print Document(s)");
    btnPrinterSetup = Button(u"&Setup", u"Printer Setup");
    // The Down state of this button is the only record of whether margins are shown; painting,
    // mouse down and mouse move all read it.
    btnMargins = Button(u"&Margins", u"Show/hide margins");
    btnMargins->SetAllowAllUp(true);
    btnPrevious = Button(u"<", u"Previous Page");
    btnPrevious->SetEnabled(false);
    btnNextPage = Button(u">", u"Next Page");
    LblPage = new TLabel(this);
    LblPage->SetCenteredWidth(130);
    // Sample text until UpdatePageLabel replaces it.
    LblPage->SetCaption(u"Page 100 of 1000");
    btnNumbers = Button(u"#", u"Show/Hide line numbers");
    btnNumbers->SetAllowAllUp(true);
    btnNumbers->SetFlat(true);
    Label1 = new TLabel(this);
    Label1->SetCaption(u"Columns");
    udColumns = new TUpDown(this);
    udColumns->SetRange(1, 10);
    udColumns->SetPosition(1);
    udColumns->SetHint(u"Change number of columns");
    Label2 = new TLabel(this);
    Label2->SetCaption(u"Zoom");
    cbZoom = new TComboBox(this);
    // The first six entries must match kZoomFactors one for one, as the selected index is used
    // directly to look up the factor.
    for (const char16_t* Item : {u"500%", u"200%", u"150%", u"100%", u"75%", u"50%", u"Page width", u"Whole page"})
        cbZoom->AddItem(Item);
    BtnClose = new TButton(this);
    BtnClose->SetCaption(u"&Close");
    BtnClose->SetModalResult(mrCancel);
    sbPreview = new TScrollBox(this);
    PBPreview = new TPaintBox(sbPreview);
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->SetOptions({poPageNums, poWarning});

    // Print and Setup share one handler, which tells them apart by Sender.
    btnPrint->OnClick = [this](TObject* S) { BtnPrinterClick(S); };
    btnPrinterSetup->OnClick = [this](TObject* S) { BtnPrinterClick(S); };
    btnMargins->OnClick = [this](TObject*) { BtnMarginsClick(); };
    btnPrevious->OnClick = [this](TObject*) { BtnPreviousClick(); };
    btnNextPage->OnClick = [this](TObject*) { BtnNextPageClick(); };
    btnNumbers->OnClick = [this](TObject*) { btnNumbersClick(); };
    udColumns->OnClick = [this](TObject*) { udColumnsClick(); };
    cbZoom->OnChange = [this](TObject*) { cbZoomChange(); };
    sbPreview->OnResize = [this](TObject*) { sbPreviewResize(); };
    PBPreview->OnPaint = [this](TObject*, TCanvas* C, const TRect& Clip) { PBPreviewPaint(C, Clip); };
    PBPreview->OnMouseDown = [this](TObject*, TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
        PBPreviewMouseDown(B, S, X, Y);
    };
    PBPreview->OnMouseMove = [this](TObject*, TShiftState S, int32_t X, int32_t Y) { PBPreviewMouseMove(S, X, Y); };
    PBPreview->OnMouseUp = [this](TObject*, TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
        PBPreviewMouseUp(B, S, X, Y);
    };
    OnShow = [this](TObject*) { FormShow(); };
    OnMouseWheel = [this](TObject*, TShiftState S, int32_t D, bool Over) { return FormMouseWheel(S, D, Over); };
}

// ---- Pages ------------------------------------------------------------------------------

String TFrmKSPrintPreview::PageLabel() const {
    // fCurrentPage counts from 0, so index 0 of three pages reads "Page 1/3". The sum is made in
    // 64 bits so that adding 1 cannot overflow.
    return u"Page " + Num(int64_t(fCurrentPage) + 1) + u"/" + Num(KSPrinter ? KSPrinter->PageCount() : 0);
}

void TFrmKSPrintPreview::UpdatePageLabel() { LblPage->SetCaption(PageLabel()); }

void TFrmKSPrintPreview::SetCurrentPage(int32_t Value) {
    // The upper limit is applied before the lower one, so an empty layout ends at page 0: Count 0
    // gives -1, then 0. With three pages, a Value of 7 becomes 2, which disables Next and enables
    // Previous.
    const int32_t Count = KSPrinter ? KSPrinter->PageCount() : 0;
    if (Value > Count - 1) Value = Count - 1;
    fCurrentPage = std::max(0, Value);
    UpdatePageLabel();
    PBPreview->Invalidate();
    btnNextPage->SetEnabled(fCurrentPage < Count - 1);
    btnPrevious->SetEnabled(fCurrentPage > 0);
}

// Both handlers may step out of range, since SetCurrentPage clamps the result.
void TFrmKSPrintPreview::BtnNextPageClick() { SetCurrentPage(fCurrentPage + 1); }
void TFrmKSPrintPreview::BtnPreviousClick() { SetCurrentPage(fCurrentPage - 1); }

void TFrmKSPrintPreview::FormShow() {
    if (!KSPrinter) return;
    // Pagination has to come first: the label and the Next button both depend on the page count it
    // yields.
    KSPrinter->FormatPrint();
    UpdatePageLabel();
    btnNextPage->SetEnabled(KSPrinter->PageCount() > 1);
    btnNumbers->SetDown(KSPrinter->LineNumbers());
    udColumns->SetPosition(KSPrinter->Columns());
    // Without a print queue the page is still laid out (for PDF); printing makes a file.
    if (!TPrinter::PrinterInstalled() && !Printer()->PrintsToFile())
        btnPrint->SetHint(u"Print to a PDF file (no printer is installed)");
    cbZoomChange();
}

// ---- Settings ---------------------------------------------------------------------------

void TFrmKSPrintPreview::btnNumbersClick() {
    if (KSPrinter) KSPrinter->SetLineNumbers(btnNumbers->Down());
    PBPreview->Invalidate();
}

void TFrmKSPrintPreview::udColumnsClick() {
    if (KSPrinter) KSPrinter->SetColumns(udColumns->Position());
}

void TFrmKSPrintPreview::BtnMarginsClick() {
    PBPreview->Invalidate();
    // Mouse moves are ignored once the margins are hidden, so a split cursor left from hovering
    // over a line would otherwise stay.
    PBPreview->SetCursor(crDefault);
}

void TFrmKSPrintPreview::BtnPrinterClick(TObject* Sender) {
    if (!KSPrinter) return;
    // The page size and resolution before the dialog, kept to detect whether the user picked
    // another printer or paper.
    const int32_t W = KSPrinter->PageWidth(), H = KSPrinter->PageHeight();
    const int32_t Y = KSPrinter->YPPI(), X = KSPrinter->XPPI();
    bool Confirmed = false;
    if (Sender == btnPrint) {
        // The range offered is that of the layout shown now, whatever it was last time.
        KSPrinter->FormatPrint();
        const int32_t Count = KSPrinter->PageCount();
        PrintDialog1->SetMinPage(1);
        PrintDialog1->SetMaxPage(Count);
        // A range remembered from a longer document is brought back inside this one. With 3 pages
        // now and 5 to 8 stored, From becomes 1 and To becomes 3. To is checked after From because
        // it is compared with the corrected value.
        if (PrintDialog1->FromPage() < 1 || PrintDialog1->FromPage() > Count) PrintDialog1->SetFromPage(1);
        if (PrintDialog1->ToPage() < PrintDialog1->FromPage() || PrintDialog1->ToPage() > Count)
            PrintDialog1->SetToPage(Count);
        Confirmed = PrintDialog1->Execute();
    } else {
        PrinterSetupDialog1->Execute();
    }
    // Either dialog may have changed the printer, so the layout is rebuilt before the comparison
    // and before printing. The zoom is recalculated only if the page geometry differs.
    KSPrinter->FormatPrint();
    if (KSPrinter->PageWidth() != W || KSPrinter->PageHeight() != H || KSPrinter->YPPI() != Y ||
        KSPrinter->XPPI() != X)
        cbZoomChange();
    if (Confirmed) KSPrinter->PrintFromDialog(PrintDialog1);
}

// ---- Zoom and layout ---------------------------------------------------------------------

void TFrmKSPrintPreview::cbZoomChange() {
    sbPreview->SetHorzScrollPos(0);
    sbPreview->SetVertScrollPos(0);
    const int32_t Item = cbZoom->ItemIndex();
    // A fixed item scales printer pixels to screen pixels. With a 96 dpi screen, a 600 dpi printer
    // and 200%, the factor is 96 / 600 * 2 = 0.32, so a printed inch takes 192 screen pixels. The
    // two fitted items skip this and get their factor in sbPreviewResize.
    if (KSPrinter && Item >= 0 && Item < kPageWidthItem) {
        // A failed layout is ignored at this point because sbPreviewResize formats again and deals
        // with the failure itself.
        try {
            KSPrinter->FormatPrint();
        } catch (const std::exception&) {
        }
        // One factor for both directions: the platform's printers have one resolution.
        if (KSPrinter->YPPI() > 0) ZoomFact = float(Screen->PixelsPerInch()) / float(KSPrinter->YPPI()) * kZoomFactors[Item];
    }
    sbPreviewResize();
}

void TFrmKSPrintPreview::sbPreviewResize() {
    if (!KSPrinter) return;
    try {
        KSPrinter->FormatPrint();
        const double CW = sbPreview->ClientWidth(), CH = sbPreview->ClientHeight();
        // The lower limit of 1 keeps the divisions by page size below valid for a page without
        // extent.
        const double PW = std::max(1, KSPrinter->PageWidth()), PH = std::max(1, KSPrinter->PageHeight());
        // Ten pixels are left free on each side of the page; the limit of 1 keeps the factor
        // positive in a tiny window.
        const double AW = std::max(1.0, CW - 20), AH = std::max(1.0, CH - 20);
        const int32_t Item = cbZoom->ItemIndex();
        int32_t Pos = 10;
        // The height limits the fit only when the page is relatively taller than the area. For a
        // 620 by 420 client area and a 4800 by 6400 page, 1.33 exceeds 400 / 600, so the zoom is
        // 400 / 6400 = 0.0625, the image is 300 wide and Pos is 160. Otherwise the width limits it
        // and the page-width branch gives the whole page too.
        if (Item == kWholePageItem && PH / PW > AH / AW) {
            ZoomFact = std::max(ksMinPreviewZoom, float(AH / PH));
            Pos = R((CW - PW * ZoomFact) / 2);
        } else if (Item == kPageWidthItem || Item == kWholePageItem) {
            ZoomFact = std::max(ksMinPreviewZoom, float(AW / PW));
        } else {
            // A fixed zoom keeps the factor set by cbZoomChange. A narrower image is centred, for
            // example 400 pixels in 620 gives Pos 110; a wider one starts at 10 and is scrolled.
            ZoomFact = std::max(ksMinPreviewZoom, ZoomFact);
            const int32_t ImageW = R(PW * ZoomFact);
            if (ImageW < CW - 20) Pos = int32_t(CW - ImageW) / 2;
        }
        const double Z = ZoomFact, X = KSPrinter->XPPI(), Y = KSPrinter->YPPI();
        // Margins are in inches from their own page edge. At 600 dpi and zoom 0.125, a one-inch
        // left margin lies at 75, and on a page 4800 wide a one-inch right margin lies at (4800 -
        // 600) * 0.125 = 525.
        fLeftMargin = R(KSPrinter->MarginLeft() * X * Z);
        fRightMargin = R((PW - KSPrinter->MarginRight() * X) * Z);
        fTopMargin = R(KSPrinter->MarginTop() * Y * Z);
        fBottomMargin = R((PH - KSPrinter->MarginBottom() * Y) * Z);
        PBPreview->SetBounds(Pos, 10, R(PW * Z), R(PH * Z));
    } catch (const std::exception&) {
        fLeftMargin = fRightMargin = fTopMargin = fBottomMargin = 0;
    }
    PBPreview->Invalidate();
}

// ---- Painting ------------------------------------------------------------------------------

void TFrmKSPrintPreview::PaintMargins(TCanvas* Canvas) {
    // With a black pen this mode inverts what is underneath, so a line shows on white as well as
    // on dark pixels. The old mode must be put back because the page text is drawn on the same
    // canvas next.
    const int32_t Old = Canvas->SetROP2(R2_NOTXORPEN);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    const int32_t W = PBPreview->Width(), H = PBPreview->Height();
    for (int32_t x : {fLeftMargin, fRightMargin}) {
        Canvas->MoveTo(x, 0);
        Canvas->LineTo(x, H);
    }
    for (int32_t y : {fTopMargin, fBottomMargin}) {
        Canvas->MoveTo(0, y);
        Canvas->LineTo(W, y);
    }
    Canvas->SetROP2(Old);
}

void TFrmKSPrintPreview::PaintRubberBand(TCanvas* Canvas) {
    // The band is drawn as part of a normal paint at fLastPos; the mouse handlers move it by
    // invalidating the image, not by drawing over the old line.
    if (fMouseState == kmdNone) return;
    const int32_t Old = Canvas->SetROP2(R2_NOTXORPEN);
    Canvas->Pen()->SetColor(clGray);
    Canvas->Pen()->SetStyle(psDot);
    Canvas->Pen()->SetWidth(1);
    if (fMouseState == kmdLeft || fMouseState == kmdRight) {
        Canvas->MoveTo(fLastPos.X, 0);
        Canvas->LineTo(fLastPos.X, PBPreview->Height());
    } else {
        Canvas->MoveTo(0, fLastPos.Y);
        Canvas->LineTo(PBPreview->Width(), fLastPos.Y);
    }
    Canvas->SetROP2(Old);
}

void TFrmKSPrintPreview::PBPreviewPaint(TCanvas* Canvas, const TRect& Clip) {
    // The white page is filled before the checks, so an image without a printer or pages is blank
    // instead of showing stale pixels.
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(Clip);
    if (!KSPrinter || !KSPrinter->BufferMemo() || KSPrinter->PageCount() < 1) return;
    if (btnMargins->Down()) PaintMargins(Canvas);
    TKestoMemoPrinter& Pr = *KSPrinter;
    const double Z = ZoomFact;
    const int32_t P = Pr.LinePitch();
    const double T = double(Pr.YPPI()) * Pr.MarginTop();
    const int32_t First = std::max(0, int32_t((Clip.Top / Z - T) / P));
    const int32_t Last = std::min(Pr.LinesPerPage() - 1, int32_t((Clip.Bottom / Z - T) / P) + 1);
    const int32_t Saved = Canvas->SaveDC();
    // Limits drawing to the printable area. The conversions truncate, so one pixel is added at the
    // right and bottom.
    Canvas->IntersectClipRect(int32_t(Pr.PageXStart() * Z), int32_t(Pr.PageYStart() * Z),
                              int32_t((Pr.PrintWidth() + Pr.PageXStart()) * Z) + 1,
                              int32_t((Pr.PrintHeight() + Pr.PageYStart()) * Z) + 1);
    TCanvas* Measure = Printer()->Canvas();
    // Top, Left and Step stay in printer pixels; the zoom is handed over separately.
    const int32_t Top = R(T + double(P) * First);
    const int32_t Left = R(Pr.MarginLeft() * double(Pr.XPPI()));
    const int32_t Step = Pr.ColumnStep();
    for (int32_t i = 0; i < Pr.Columns(); ++i) {
        // Lines run down one column, then the next, then on to the next page. With 2 columns of 50
        // lines, column 1 of page index 2 starts at 2 * 2 * 50 + 50 = 250.
        const int32_t Base = fCurrentPage * Pr.Columns() * Pr.LinesPerPage() + i * Pr.LinesPerPage();
        Pr.DrawLinesSpecial(Canvas, Measure, Base + First, Base + Last, float(Left + Step * i), float(Top), float(P),
                            ZoomFact);
    }
    if (First == 0) Pr.DrawHeaderFooter(Canvas, Measure, fCurrentPage, ZoomFact, false, true);
    if (Last == Pr.LinesPerPage() - 1) Pr.DrawHeaderFooter(Canvas, Measure, fCurrentPage, ZoomFact, false, false);
    if (Pr.OnDrawPage) Pr.OnDrawPage(this);
    // Lifts the clip before the rubber band is drawn, so that it spans the whole image, margins
    // included.
    Canvas->RestoreDC(Saved);
    PaintRubberBand(Canvas);
}

// ---- Dragging the margins -----------------------------------------------------------------

TksMarginDrag TFrmKSPrintPreview::NearMargin(int32_t X, int32_t Y) const {
    // Vertical lines are tested first, so where two lines cross, the left or right margin is
    // taken. The distance is inclusive: a line at 75 is caught from 73 to 77.
    if (std::abs(X - fLeftMargin) <= kNear) return kmdLeft;
    if (std::abs(X - fRightMargin) <= kNear) return kmdRight;
    if (std::abs(Y - fTopMargin) <= kNear) return kmdTop;
    if (std::abs(Y - fBottomMargin) <= kNear) return kmdBottom;
    return kmdNone;
}

void TFrmKSPrintPreview::PBPreviewMouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y) {
    if (!btnMargins->Down()) return;
    // The inner max keeps the upper bound from going below 0 for an empty image, as std::clamp
    // requires ordered bounds.
    X = std::clamp(X, 0, std::max(0, PBPreview->Width() - 1));
    Y = std::clamp(Y, 0, std::max(0, PBPreview->Height() - 1));
    fMouseState = NearMargin(X, Y);
    if (fMouseState == kmdNone) return;
    fLastPos = TPoint{X, Y};
    PBPreview->Invalidate();
}

void TFrmKSPrintPreview::PBPreviewMouseMove(TShiftState, int32_t X, int32_t Y) {
    if (!btnMargins->Down()) return;
    X = std::clamp(X, 0, std::max(0, PBPreview->Width() - 1));
    Y = std::clamp(Y, 0, std::max(0, PBPreview->Height() - 1));
    switch (fMouseState) {
        case kmdNone: {
            // No drag is running, so the move only shows which kind of line could be taken here.
            const TksMarginDrag Near = NearMargin(X, Y);
            PBPreview->SetCursor(Near == kmdLeft || Near == kmdRight   ? crHSplit
                                 : Near == kmdTop || Near == kmdBottom ? crVSplit
                                                                       : crDefault);
            return;
        }
        // While dragging, the band stops 3 pixels short of the opposite line. The margin fields
        // themselves do not change until the mouse is released.
        case kmdLeft: X = std::min(X, fRightMargin - 3); break;
        case kmdRight: X = std::max(X, fLeftMargin + 3); break;
        case kmdTop: Y = std::min(Y, fBottomMargin - 3); break;
        case kmdBottom: Y = std::max(Y, fTopMargin + 3); break;
    }
    fLastPos = TPoint{X, Y};
    PBPreview->Invalidate();
}

void TFrmKSPrintPreview::SetMarginFromDrag(int32_t Pos) {
    TKestoMemoPrinter& Pr = *KSPrinter;
    // Image pixels per inch, the reverse of the scaling in sbPreviewResize. At zoom 0.125 and 600
    // dpi this is 75, so a left line dropped at 90 gives 1.2 inches; right and bottom are measured
    // from the far edge. Callers must have a printer set and fMouseState still naming the dragged
    // margin.
    const double ZX = double(ZoomFact) * Pr.XPPI(), ZY = double(ZoomFact) * Pr.YPPI();
    switch (fMouseState) {
        case kmdLeft: Pr.SetMarginLeft(float(Pos / ZX)); break;
        case kmdRight: Pr.SetMarginRight(float((PBPreview->Width() - Pos) / ZX)); break;
        case kmdTop: Pr.SetMarginTop(float(Pos / ZY)); break;
        case kmdBottom: Pr.SetMarginBottom(float((PBPreview->Height() - Pos) / ZY)); break;
        case kmdNone: break;
    }
}

void TFrmKSPrintPreview::PBPreviewMouseUp(TMouseButton, TShiftState, int32_t X, int32_t Y) {
    if (fMouseState == kmdNone || !KSPrinter) return;
    X = std::clamp(X, 0, std::max(0, PBPreview->Width() - 1));
    Y = std::clamp(Y, 0, std::max(0, PBPreview->Height() - 1));
    int32_t Pos = 0, Current = 0;
    switch (fMouseState) {
        // The final position keeps 10 pixels between opposite lines, more than the 3 allowed
        // during the drag: with the right line at 525, a left line released at 522 is set to 515.
        case kmdLeft: Pos = std::min(X, fRightMargin - 10), Current = fLeftMargin; break;
        case kmdRight: Pos = std::max(X, fLeftMargin + 10), Current = fRightMargin; break;
        case kmdTop: Pos = std::min(Y, fBottomMargin - 10), Current = fTopMargin; break;
        case kmdBottom: Pos = std::max(Y, fTopMargin + 10), Current = fBottomMargin; break;
        case kmdNone: break;
    }
    const bool Changed = Pos != Current;
    // The margin is stored before the state is cleared, because SetMarginFromDrag picks the side
    // from fMouseState. The state is cleared before the new layout so that its repaint no longer
    // shows the band.
    if (Changed) SetMarginFromDrag(Pos);
    fMouseState = kmdNone;
    // Lays the pages out with the new margin and recalculates the lines; it also scrolls back to
    // the top left corner.
    if (Changed) cbZoomChange();
    PBPreview->Invalidate();
}

bool TFrmKSPrintPreview::FormMouseWheel(TShiftState Shift, int32_t WheelDelta, bool OverPreview) {
    if (!OverPreview) return false;
    // At least one step is made, even if the system setting is zero or negative. Only the sign of
    // WheelDelta counts, not its size.
    const int32_t Lines = std::max(1, Mouse->WheelScrollLines());
    for (int32_t i = 0; i < Lines; ++i) sbPreview->ScrollLine(!Shift.Contains(ssShift), WheelDelta < 0);
    return true;
}

}  // namespace kesto
