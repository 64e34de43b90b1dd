// Settings, FormatPrint and the print job of TKestoMemoPrinter.
#include "print/KestoMemoPrinter.h"

#include <algorithm>
#include <cmath>

#include "platform/controls/Application.h"
#include "print/PrintPreview.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {
// Halves round to even, so 2.5 gives 2 and 3.5 gives 4. Using the page cutter's own rounding keeps
// widths and line pitch consistent.
int32_t R(double X) { return TksPrintPages::R(X); }
}  // namespace

TKestoMemoPrinter::TKestoMemoPrinter(TComponent* AOwner)
    : TComponent(AOwner),
      fHeaderFont(std::make_unique<TFont>()),
      fFooterFont(std::make_unique<TFont>()),
      fNumbersFont(std::make_unique<TFont>()) {
    // A font of the header, the footer or the numbers shows at once in an open preview.
    for (TFont* F : {fHeaderFont.get(), fFooterFont.get(), fNumbersFont.get()})
        F->OnChange = [this](TObject*) { RefreshPreview(); };
}

TKestoMemoPrinter::~TKestoMemoPrinter() {
    // Must run while fKestoMemo is still set, because it takes this object off the control's
    // notify list.
    CleanupBufferMemo();
    if (fKestoMemo) fKestoMemo->RemoveFreeNotification(this);
}

// ---- Settings ---------------------------------------------------------------------------

void TKestoMemoPrinter::NeedFormatting() {
    // The copied text stays; only its layout is dropped. FormatBuffer clears fPagesCalculated too,
    // so the pages are cut again as well.
    fBufMemoFormatted = false;
    RefreshPreview();
}
void TKestoMemoPrinter::NeedPages() {
    // For changes that only affect the vertical cut: the line breaks stay valid and just the
    // pagination is redone.
    fPagesCalculated = false;
    RefreshPreview();
}

void TKestoMemoPrinter::RefreshPreview() {
    if (!fPreviewForm) return;
    // Formatting comes first because the clamp needs the new page count. If page 9 (0-based) is
    // showing and the new layout has 6 pages, the preview moves to page 5.
    FormatPrint();
    fPreviewForm->SetCurrentPage(std::min(fPreviewForm->CurrentPage(), fPageCount - 1));
}

void TKestoMemoPrinter::RepaintPreview() {
    if (fPreviewForm) fPreviewForm->PBPreview->Invalidate();
}

void TKestoMemoPrinter::SetMemoToPrint(TKestoMemo* Value) {
    if (Value == fKestoMemo) return;
    // Has to come before the pointer changes, since the cleanup unregisters from the control that
    // fKestoMemo still names.
    CleanupBufferMemo();
    if (fKestoMemo) fKestoMemo->RemoveFreeNotification(this);
    fKestoMemo = Value;
    if (fKestoMemo) fKestoMemo->FreeNotification(this);
}

void TKestoMemoPrinter::SetColumns(int32_t Value) {
    // ColumnWidth and ColumnStep divide by the column count, so it must never fall below 1.
    Value = std::max(1, Value);
    if (Value == fColumns) return;
    fColumns = Value;
    NeedFormatting();
}

void TKestoMemoPrinter::SetGutterWidth(float Value) {
    if (Value == fGutterWidth) return;
    fGutterWidth = Value;
    // With a single column the gutter has no part in the text width, so the layout stays as it is.
    if (fColumns > 1) NeedFormatting();
}

void TKestoMemoPrinter::SetForceBlackText(bool Value) {
    if (Value == fForceBlackText) return;
    fForceBlackText = Value;
    // Colour moves no line, so a repaint is enough.
    RepaintPreview();
}

void TKestoMemoPrinter::SetMarginLeft(float Value) {
    if (Value == fLeftMargin) return;
    fLeftMargin = Value;
    NeedFormatting();
}

void TKestoMemoPrinter::SetMarginRight(float Value) {
    if (Value == fRightMargin) return;
    fRightMargin = Value;
    NeedFormatting();
}

void TKestoMemoPrinter::SetMarginTop(float Value) {
    if (Value == fTopMargin) return;
    fTopMargin = Value;
    NeedPages();
}

void TKestoMemoPrinter::SetMarginBottom(float Value) {
    if (Value == fBottomMargin) return;
    fBottomMargin = Value;
    NeedPages();
}

void TKestoMemoPrinter::SetLineSpacing(float Value) {
    if (Value == fLineSpacing) return;
    // A negative value is a multiple of the line height and a positive one is in inches: -1.5 with
    // 40-pixel lines gives a pitch of 60 pixels.
    fLineSpacing = Value;
    NeedPages();
}

void TKestoMemoPrinter::SetNumbersFontFromMemo(bool Value) {
    if (Value == fNumbersFontFromMemo) return;
    fNumbersFontFromMemo = Value;
    RefreshPreview();
}

void TKestoMemoPrinter::SetPlainText(bool Value) {
    if (Value == fPlainText) return;
    fPlainText = Value;
    // Dynamic style codes are copied or left out while the buffer is built, so reformatting alone
    // would not apply the change.
    CleanupBufferMemo();
    RefreshPreview();
}

void TKestoMemoPrinter::SetWordWrap(bool Value) {
    if (Value == fWordWrap) return;
    fWordWrap = Value;
    NeedFormatting();
}

void TKestoMemoPrinter::SetSelection(bool Value) {
    if (Value == fSelection) return;
    fSelection = Value;
    CleanupBufferMemo();
}

int32_t TKestoMemoPrinter::ColumnWidth() const {
    // Example: a 5100-pixel page at 600 ppi with margins 0.75 and 0.5, gutter 0.5 and two columns
    // leaves 5100 - 450 - 300 - 300 = 4050, so 2025 per column. Oversized margins still yield 1.
    const int32_t W = fPageWidth - R(fLeftMargin * double(fXPPI)) - R(fRightMargin * double(fXPPI)) -
                      (fColumns - 1) * R(fGutterWidth * double(fXPPI));
    return std::max(1, W / fColumns);
}

int32_t TKestoMemoPrinter::ColumnStep() const {
    // Adding one gutter gives every column a gutter of its own before dividing. In the example of
    // ColumnWidth this is 4650 / 2 = 2325, which is the 2025 of text plus 300 of gutter.
    return (fPageWidth - R(fLeftMargin * double(fXPPI)) - R(fRightMargin * double(fXPPI)) +
            R(fGutterWidth * double(fXPPI))) /
           fColumns;
}

// ---- Keeping in step --------------------------------------------------------------------

void TKestoMemoPrinter::CleanupBufferMemo() {
    // Returns to the state before any formatting; the missing buffer makes the next FormatPrint
    // copy the text again.
    fPageCount = 0;
    fBufMemoFormatted = false;
    fPagesCalculated = false;
    fBreakPars.clear();
    fPageBreaks.clear();
    fPages.Clear();
    if (fKestoMemo) fKestoMemo->NotifyList()->Unregister(this);
    fBufferMemo.reset();
}

void TKestoMemoPrinter::Notify(TComponent* Sender, TksEvents Events) {
    // BuildBuffer switches the control's update mode and parses it. An event handled during that
    // time would destroy the buffer being filled.
    if (fBuilding || Sender != fKestoMemo) return;
    if (Events.Contains(kseChange) || (Events.Contains(kseSelMove) && fSelection)) CleanupBufferMemo();
}

void TKestoMemoPrinter::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fKestoMemo) {
        // The control is going: its lists are no longer ours to touch.
        fKestoMemo = nullptr;
        CleanupBufferMemo();
    }
}

// ---- FormatPrint ------------------------------------------------------------------------

void TKestoMemoPrinter::ReadPrinterCaps() {
    TCanvas* C = Printer()->Canvas();
    // Margins are measured from the edge of the physical sheet, while HORZRES and VERTRES cover
    // just the printable area; the two offsets relate one to the other.
    fPageWidth = C->GetDeviceCaps(PHYSICALWIDTH);
    fPageHeight = C->GetDeviceCaps(PHYSICALHEIGHT);
    fXStart = C->GetDeviceCaps(PHYSICALOFFSETX);
    fYStart = C->GetDeviceCaps(PHYSICALOFFSETY);
    fXSize = C->GetDeviceCaps(HORZRES);
    fYSize = C->GetDeviceCaps(VERTRES);
    fXPPI = std::max(1, C->GetDeviceCaps(LOGPIXELSX));
    fYPPI = std::max(1, C->GetDeviceCaps(LOGPIXELSY));
}

void TKestoMemoPrinter::FontAtPrinter(TFont* Dest, const TFont* Source) const {
    // A font of another resolution keeps its point size when assigned.
    Dest->SetPixelsPerInch(fYPPI);
    Dest->Assign(const_cast<TFont*>(Source));
}

void TKestoMemoPrinter::FormatBuffer() {
    // Called before anything is measured, so the handler's changes to the buffer enter this
    // layout. Fonts are the exception when a control is set: they are overwritten below.
    if (OnFormatPrint) OnFormatPrint(fBufferMemo.get());
    ReadPrinterCaps();
    TKestoMemo* B = fBufferMemo.get();
    TCanvas* C = Printer()->Canvas();
    // The buffer measures in printer pixels: its fonts are set at the printer's resolution
    // from the control's (or, without one, from its own defaults).
    if (fKestoMemo) {
        FontAtPrinter(B->Font(), fKestoMemo->Font());
        FontAtPrinter(B->AltFont(), fKestoMemo->AltFont());
    } else {
        // FontAtPrinter changes the resolution of its destination first, so the buffer's own fonts
        // are copied out before they serve as the source.
        TFont Own, OwnAlt;
        Own.Assign(B->Font());
        OwnAlt.Assign(B->AltFont());
        FontAtPrinter(B->Font(), &Own);
        FontAtPrinter(B->AltFont(), &OwnAlt);
    }
    C->Font()->SetPixelsPerInch(fYPPI);
    C->Font()->Assign(B->Font());
    fLineHeight = C->TextHeight(u"A");
    B->OnProgress = OnFormatPrint;
    B->FormatText(C, ColumnWidth());
    fBufMemoFormatted = true;
    const TParagraphsList* L = B->IParList();
    fPageBreaks.clear();
    // Form feeds are remembered by paragraph, but pages are cut by display line, and that line is
    // known only once FormatText has wrapped the text.
    for (int32_t p : fBreakPars) fPageBreaks.push_back(L->getParPointers(p)->StartLine);
    fPagesCalculated = false;
}

void TKestoMemoPrinter::CalcPageBoundaries() {
    TksPageGeometry G;
    G.PageHeight = fPageHeight;
    G.YPPI = fYPPI;
    G.MarginTop = fTopMargin;
    G.MarginBottom = fBottomMargin;
    G.LineSpacing = fLineSpacing;
    G.LineHeight = fLineHeight;
    G.Columns = fColumns;
    fPages.Calculate(G, fBufferMemo->LineCount(), fPageBreaks);
    fLinesPerPage = fPages.LinesPerPage();
    fPageCount = fPages.PageCount();
    fPagesCalculated = true;
}

void TKestoMemoPrinter::FormatPrint() {
    if (!fBufferMemo) BuildBuffer();
    TCanvas* C = Printer()->Canvas();
    // The printer's paper or resolution may have changed since the last layout, which no setter
    // here would notice.
    const bool SamePaper = C->GetDeviceCaps(PHYSICALWIDTH) == fPageWidth &&
                           C->GetDeviceCaps(PHYSICALHEIGHT) == fPageHeight &&
                           C->GetDeviceCaps(LOGPIXELSY) == fYPPI && C->GetDeviceCaps(LOGPIXELSX) == fXPPI;
    // The three steps run in this order because each invalidates the next; when nothing has
    // changed, all are skipped and the call is cheap.
    if (!fBufMemoFormatted || !SamePaper) FormatBuffer();
    if (!fPagesCalculated) CalcPageBoundaries();
}

// ---- Printing ---------------------------------------------------------------------------

void TKestoMemoPrinter::Print() {
    // Needed although PrintRange formats too: fPageCount is read for the argument first, and after
    // a cleanup it is 0, which would print nothing.
    FormatPrint();
    PrintRange(0, fPageCount - 1);
}

void TKestoMemoPrinter::PrintSelection() {
    // The setting stays on after the job, so later prints are limited to the selection as well.
    SetSelection(true);
    Print();
}

void TKestoMemoPrinter::PrintFromDialog(TPrintRange Range, int32_t FromPage, int32_t ToPage) {
    switch (Range) {
        case prAllPages: Print(); break;
        case prSelection:
            SetSelection(true);
            Print();
            break;
        // Dialog pages count from 1 and PrintRange from 0, so 2 to 3 becomes 1 to 2.
        case prPageNums: PrintRange(FromPage - 1, ToPage - 1); break;
    }
}

void TKestoMemoPrinter::PrintFromDialog(TPrintDialog* PrintDialog) {
    if (PrintDialog) PrintFromDialog(PrintDialog->PrintRange(), PrintDialog->FromPage(), PrintDialog->ToPage());
}

void TKestoMemoPrinter::Preview() {
    ReadPrinterCaps();
    auto Form = std::make_unique<TFrmKSPrintPreview>(nullptr);
    Form->SetCaption(fPreviewTitle);
    Form->KSPrinter = this;
    fPreviewForm = Form.get();
    // Declared after Form, so it is destroyed first: the pointer is null before the window goes,
    // even if ShowModal throws, and later setters do not refresh a dead preview.
    struct TClear {
        TFrmKSPrintPreview*& Ref;
        ~TClear() { Ref = nullptr; }
    } Clear{fPreviewForm};
    if (OnPreview) OnPreview(Form.get());
    Form->ShowModal();
}

void TKestoMemoPrinter::PrintRange(int32_t StartPage, int32_t StopPage) {
    fPrintAborted = false;
    FormatPrint();
    StartPage = std::max(0, StartPage);
    StopPage = std::min(fPageCount - 1, StopPage);
    if (StopPage < StartPage) return;
    TPrinter* P = Printer();
    // The placeholder is replaced only when it is the whole title, not inside a longer one.
    P->SetTitle(fPrintTitle == u"{application}" ? Application->Title() : fPrintTitle);
    fPrintStartPage = StartPage;
    P->BeginDoc();
    struct TEndJob {
        TKestoMemoPrinter* Self;
        TPrinter* P;
        ~TEndJob() {
            // After a normal EndDoc the printer is no longer printing, so the document is not
            // ended twice. Exceptions are swallowed because one leaving a destructor during
            // unwinding would terminate the program.
            if (P->Printing()) {
                try {
                    P->EndDoc();
                } catch (...) {
                }
            }
            Self->fCurrentPage = -1;
        }
    } End{this, P};
    for (int32_t p = StartPage; p <= StopPage; ++p) {
        fCurrentPage = p;
        if (OnProgress) OnProgress(this);
        // Tested right after OnProgress, so a handler calling AbortPrint stops the job before this
        // page is drawn. Pages already drawn still go out through EndDoc.
        if (fPrintAborted) break;
        // BeginDoc has already opened the first page.
        if (p > StartPage) P->NewPage();
        DrawPage(P->Canvas(), nullptr, p, 1.0f, true);
        if (OnDrawPage) OnDrawPage(P);
    }
    // Ending the document reports its own failure; the guard only covers the error paths.
    P->EndDoc();
    // Reset before the last OnProgress, so a handler can tell the end of the job by a current page
    // of -1.
    fCurrentPage = -1;
    if (OnProgress) OnProgress(this);
}

}  // namespace kesto
