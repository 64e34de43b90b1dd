// TFrmKSPrintPreview: the modal window of TKestoMemoPrinter::Preview. It shows one page at
// a time as the printer prints it, at a chosen zoom, white inside a grey scroll area; the
// user pages through, changes the columns, switches line numbers, drags the four margins,
// sets the printer up and prints. Layout and drawing all come from the printer component.
#pragma once

#include <cstdint>

#include "platform/controls/Forms.h"
#include "platform/controls/PrintDialogs.h"
#include "print/KestoMemoPrinter.h"

namespace kesto {

enum TksMarginDrag : uint8_t { kmdNone, kmdLeft, kmdRight, kmdTop, kmdBottom };

// The zoom never goes below this (page image pixels per printer pixel): a window too small
// for its page still shows a page, and positions never divide by zero.
inline constexpr float ksMinPreviewZoom = 0.005f;

class TFrmKSPrintPreview : public TForm {
public:
    explicit TFrmKSPrintPreview(TComponent* AOwner);
    ~TFrmKSPrintPreview() override;

    float ZoomFact = 1.0f;
    TKestoMemoPrinter* KSPrinter = nullptr;
    int32_t CurrentPage() const { return fCurrentPage; }
    // Lowered to the last page; updates the label and the paging buttons and repaints.
    void SetCurrentPage(int32_t Value);

    TSpeedButton* btnPrint;
    TSpeedButton* btnPrinterSetup;
    TSpeedButton* btnMargins;
    TSpeedButton* btnPrevious;
    TSpeedButton* btnNextPage;
    TLabel* LblPage;
    TSpeedButton* btnNumbers;
    TLabel* Label1;
    TUpDown* udColumns;
    TLabel* Label2;
    TComboBox* cbZoom;
    TButton* BtnClose;
    TScrollBox* sbPreview;
    TPaintBox* PBPreview;
    TPrinterSetupDialog* PrinterSetupDialog1;
    TPrintDialog* PrintDialog1;

    void FormShow();
    void BtnNextPageClick();
    void BtnPreviousClick();
    void btnNumbersClick();
    void udColumnsClick();
    void BtnMarginsClick();
    void BtnPrinterClick(TObject* Sender);
    void cbZoomChange();
    void sbPreviewResize();
    void PBPreviewPaint(TCanvas* Canvas, const TRect& Clip);
    void PBPreviewMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void PBPreviewMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void PBPreviewMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    bool FormMouseWheel(TShiftState Shift, int32_t WheelDelta, bool OverPreview);

    // The margin lines on the page image, pixels; the drag in progress.
    int32_t LeftMarginLine() const { return fLeftMargin; }
    int32_t RightMarginLine() const { return fRightMargin; }
    int32_t TopMarginLine() const { return fTopMargin; }
    int32_t BottomMarginLine() const { return fBottomMargin; }
    TksMarginDrag MouseState() const { return fMouseState; }
    // "Page n/m".
    String PageLabel() const;

private:
    void BuildControls();
    void UpdatePageLabel();
    void PaintMargins(TCanvas* Canvas);
    void PaintRubberBand(TCanvas* Canvas);
    TksMarginDrag NearMargin(int32_t X, int32_t Y) const;
    void SetMarginFromDrag(int32_t Pos);

    int32_t fLeftMargin = 0, fRightMargin = 0, fTopMargin = 0, fBottomMargin = 0;
    TksMarginDrag fMouseState = kmdNone;
    TPoint fLastPos{};
    int32_t fCurrentPage = 0;
};

}  // namespace kesto
