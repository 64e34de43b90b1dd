// TKestoMemoPrinter: prints the text of a TKestoMemo, whole or its selection, with margins,
// a line spacing, columns, page breaks at form feeds, line or paragraph numbers, and a
// header and a footer with page-number placeholders. The control's paragraphs are copied
// into a hidden buffer control that formats them to one column's width at the printer's
// resolution; pages are cut from the buffer's display lines (TksPrintPages), and one
// routine (DrawLinesSpecial) draws lines for printing and for the preview alike.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/controls/PrintDialogs.h"
#include "platform/controls/Printer.h"
#include "print/PrintPages.h"

namespace kesto {

using TksPrintHFEvent =
    std::function<void(TObject* Sender, bool Header, TCanvas* Canvas, int32_t PageNo, float Zoom)>;
using TksDrawLineEvent = std::function<void(TCanvas* sCanvas, TCanvas* bufCanvas, int32_t fl, int32_t ll, float sLeft,
                                            float sTop, float LineSpace, float sZoom)>;

class TFrmKSPrintPreview;

class TKestoMemoPrinter : public TComponent, public IkssNotify {
public:
    explicit TKestoMemoPrinter(TComponent* AOwner);
    ~TKestoMemoPrinter() override;

    // ---- Settings -----------------------------------------------------------------------
    TKestoMemo* MemoToPrint() const { return fKestoMemo; }
    void SetMemoToPrint(TKestoMemo* Value);
    int32_t Columns() const { return fColumns; }
    void SetColumns(int32_t Value);
    float GutterWidth() const { return fGutterWidth; }
    void SetGutterWidth(float Value);
    bool ForceBlackText() const { return fForceBlackText; }
    void SetForceBlackText(bool Value);
    float MarginLeft() const { return fLeftMargin; }
    void SetMarginLeft(float Value);
    float MarginRight() const { return fRightMargin; }
    void SetMarginRight(float Value);
    float MarginTop() const { return fTopMargin; }
    void SetMarginTop(float Value);
    float MarginBottom() const { return fBottomMargin; }
    void SetMarginBottom(float Value);
    float LineSpacing() const { return fLineSpacing; }
    void SetLineSpacing(float Value);
    bool LineNumbers() const { return fLineNumbers; }
    void SetLineNumbers(bool Value) { fLineNumbers = Value; }
    bool ParagraphNumbers() const { return fParagraphNumbers; }
    void SetParagraphNumbers(bool Value) { fParagraphNumbers = Value; }
    const String& Header() const { return fHeader; }
    void SetHeader(const String& Value) { fHeader = Value; }
    const String& Footer() const { return fFooter; }
    void SetFooter(const String& Value) { fFooter = Value; }
    float HeaderYPos() const { return fHeaderYPos; }
    void SetHeaderYPos(float Value) { fHeaderYPos = Value; }
    float FooterYPos() const { return fFooterYPos; }
    void SetFooterYPos(float Value) { fFooterYPos = Value; }
    TAlignment HeaderAlign() const { return fHeaderAlign; }
    void SetHeaderAlign(TAlignment Value) { fHeaderAlign = Value; }
    TAlignment FooterAlign() const { return fFooterAlign; }
    void SetFooterAlign(TAlignment Value) { fFooterAlign = Value; }
    TFont* HeaderFont() const { return fHeaderFont.get(); }
    void SetHeaderFont(TFont* Value) { fHeaderFont->Assign(Value); }
    TFont* FooterFont() const { return fFooterFont.get(); }
    void SetFooterFont(TFont* Value) { fFooterFont->Assign(Value); }
    TFont* NumbersFont() const { return fNumbersFont.get(); }
    void SetNumbersFont(TFont* Value) { fNumbersFont->Assign(Value); }
    bool NumbersFontFromMemo() const { return fNumbersFontFromMemo; }
    void SetNumbersFontFromMemo(bool Value);
    float HeaderLineWidth() const { return fHeaderLinewidth; }
    void SetHeaderLineWidth(float Value) { fHeaderLinewidth = Value; }
    float FooterLineWidth() const { return fFooterLineWidth; }
    void SetFooterLineWidth(float Value) { fFooterLineWidth = Value; }
    bool PlainText() const { return fPlainText; }
    void SetPlainText(bool Value);
    const String& PreviewTitle() const { return fPreviewTitle; }
    void SetPreviewTitle(const String& Value) { fPreviewTitle = Value; }
    const String& PrintTitle() const { return fPrintTitle; }
    void SetPrintTitle(const String& Value) { fPrintTitle = Value; }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool Value);
    int32_t StartingLineNumber() const { return fStartingLineNumber; }
    void SetStartingLineNumber(int32_t Value) { fStartingLineNumber = Value; }
    int32_t StartingPageNumber() const { return fStartingPageNumber; }
    void SetStartingPageNumber(int32_t Value) { fStartingPageNumber = Value; }
    bool Selection() const { return fSelection; }
    void SetSelection(bool Value);

    TksPrintHFEvent OnDrawHeaderFooter;
    TNotifyEvent OnFormatPrint;
    TNotifyEvent OnProgress;
    TNotifyEvent OnPreview;
    TNotifyEvent OnDrawPage;
    TksDrawLineEvent OnDrawLine;

    // ---- Results --------------------------------------------------------------------------
    int32_t PageCount() const { return fPageCount; }
    int32_t LinesPerPage() const { return fLinesPerPage; }
    TKestoMemo* BufferMemo() const { return fBufferMemo.get(); }
    int32_t CurrentPage() const { return fCurrentPage; }
    int32_t LineHeight() const { return fLineHeight; }
    int32_t PageHeight() const { return fPageHeight; }
    int32_t PageWidth() const { return fPageWidth; }
    int32_t PageXStart() const { return fXStart; }
    int32_t PageYStart() const { return fYStart; }
    int32_t PrintWidth() const { return fXSize; }
    int32_t PrintHeight() const { return fYSize; }
    int32_t PrintStartPage() const { return fPrintStartPage; }
    int32_t YPPI() const { return fYPPI; }
    int32_t XPPI() const { return fXPPI; }
    // The pagination in force (valid after FormatPrint).
    const TksPrintPages& Pages() const { return fPages; }
    // The line pitch used by printing and the preview, pixels.
    int32_t LinePitch() const { return fPages.Pitch(); }
    // Width of one column's text, and the step from one column to the next, pixels.
    int32_t ColumnWidth() const;
    int32_t ColumnStep() const;

    // ---- Operations -----------------------------------------------------------------------
    void FormatPrint();
    void Print();
    void PrintSelection();
    // Pages StartPage..StopPage (0-based), clamped to the pages there are; an empty range
    // prints nothing and starts no job.
    void PrintRange(int32_t StartPage, int32_t StopPage);
    // A print dialog's choice: all pages and page numbers keep the current Selection
    // setting (the pages offered are those of this layout); the selection choice prints it.
    void PrintFromDialog(TPrintRange Range, int32_t FromPage, int32_t ToPage);
    void PrintFromDialog(TPrintDialog* PrintDialog);
    // Shows the preview window modally.
    void Preview();
    TFrmKSPrintPreview* PreviewForm() const { return fPreviewForm; }
    void AbortPrint() { fPrintAborted = true; }
    bool PrintAborted() const { return fPrintAborted; }
    int32_t PrintLineToMemoLine(int32_t Line) const { return fPages.PrintLineToMemoLine(Line); }
    void DrawLinesSpecial(TCanvas* sCanvas, TCanvas* bufCanvas, int32_t fl, int32_t ll, float sLeft, float sTop,
                          float LineSpace, float sZoom);
    void DrawHeaderFooter(TCanvas* sCanvas, TCanvas* bufCanvas, int32_t PageNo, float sZoom, bool UseOffsets,
                          bool sHeader);
    // Draws page Page (0-based) as printed: header, footer and every column, at Zoom, on
    // Canvas. With UseOffsets the canvas's origin is the printable area's corner (a printer
    // page), else the physical page's (a page image). Measure is the printer's canvas, or
    // null when Canvas measures itself.
    void DrawPage(TCanvas* Canvas, TCanvas* Measure, int32_t Page, float Zoom, bool UseOffsets);
    // The header/footer text with its placeholders replaced.
    String ExpandPlaceholders(const String& Text, int32_t PageNo) const;

    void Notify(TComponent* Sender, TksEvents Events) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void CleanupBufferMemo();
    void BuildBuffer();
    void CopyParagraphs(int32_t First, int32_t Last);
    void FormatBuffer();
    void ReadPrinterCaps();
    void CalcPageBoundaries();
    void NeedFormatting();
    void NeedPages();
    // While the preview is open: lay out again and keep its page in range.
    void RefreshPreview();
    void RepaintPreview();
    // The buffer's fonts at the printer's resolution.
    void FontAtPrinter(TFont* Dest, const TFont* Source) const;

    TKestoMemo* fKestoMemo = nullptr;
    float fLeftMargin = 0.75f, fRightMargin = 0.5f, fTopMargin = 0.75f, fBottomMargin = 0.75f;
    float fLineSpacing = -1.5f;
    float fGutterWidth = 0.5f;
    float fHeaderYPos = 0.4f, fFooterYPos = 0.4f;
    int32_t fColumns = 1;
    bool fForceBlackText = false;
    TAlignment fHeaderAlign = taLeftJustify, fFooterAlign = taLeftJustify;
    bool fPlainText = false;
    bool fWordWrap = true;
    bool fLineNumbers = false, fParagraphNumbers = false;
    int32_t fStartingPageNumber = 1, fStartingLineNumber = 1;
    String fHeader, fFooter;
    std::unique_ptr<TFont> fHeaderFont, fFooterFont, fNumbersFont;
    bool fNumbersFontFromMemo = true;
    float fHeaderLinewidth = 0, fFooterLineWidth = 0;
    String fPreviewTitle = u"Print preview";
    String fPrintTitle = u"{application}";
    int32_t fPrintStartPage = 0;
    int32_t fPageCount = 0, fCurrentPage = -1, fLinesPerPage = 0;
    bool fPrintAborted = false;
    std::unique_ptr<TKestoMemo> fBufferMemo;
    bool fBufMemoFormatted = false;
    bool fSelection = false;
    int32_t fStartingParNumber = 0;
    std::vector<int32_t> fBreakPars;   // buffer paragraph of each form feed
    std::vector<int32_t> fPageBreaks;  // its first display line, after formatting
    bool fPagesCalculated = false;
    int32_t fLineHeight = 0;
    int32_t fXSize = 0, fYSize = 0, fPageWidth = 0, fPageHeight = 0, fXStart = 0, fYStart = 0;
    int32_t fXPPI = 0, fYPPI = 0;
    bool fBuilding = false;
    TFrmKSPrintPreview* fPreviewForm = nullptr;
    TksPrintPages fPages;
};

}  // namespace kesto
