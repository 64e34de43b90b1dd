// TPrinter: the system printer, or a PDF file. A print job is BeginDoc, pages drawn on
// Canvas() with NewPage between them, and EndDoc. Device values are printer pixels; the
// canvas's origin is the top-left corner of the printable area, as on a printer's device
// context, and its device caps (GetDeviceCaps) give the physical page, the offsets of the
// printable area and the resolution, also while no job runs (for measuring).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/SysUtils.h"

namespace kesto {

KESTO_DECLARE_EXCEPTION(EPrinter, Exception)

inline constexpr const char16_t* ksPrintingMsg = u"Printing in progress";
inline constexpr const char16_t* ksNotPrintingMsg = u"Printer is not currently printing";
inline constexpr const char16_t* ksNoPrinterMsg = u"There is no default printer currently selected";

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // A system printer is installed (a print queue exists).
    static bool PrinterInstalled();
    // The job goes to this PDF file when it is not empty; with no printer installed a job
    // without a file fails with ksNoPrinterMsg rather than going nowhere.
    const String& OutputFileName() const { return fFileName; }
    void SetOutputFileName(const String& Value);
    // True when the next job writes a PDF file.
    bool PrintsToFile() const { return !fFileName.empty(); }
    // Usable: a job can start now (a file is chosen or a printer is installed).
    bool Usable() const { return PrintsToFile() || PrinterInstalled(); }

    // The print queue used without a file; empty: the system's default one.
    const String& PrinterName() const { return fPrinterName; }
    void SetPrinterName(const String& Value);
    double DeviceMarginMM(int32_t Side) const { return fMargins[Side & 3]; }  // left, top, right, bottom

    const String& Title() const { return fTitle; }
    void SetTitle(const String& Value) { fTitle = Value; }
    // Pixels per inch, the same in both directions: the platform's printers have one
    // resolution (changed only between jobs).
    int32_t Resolution() const { return fRes; }
    void SetResolution(int32_t Value);
    // Paper size in millimetres (A4 by default) and orientation.
    void SetPaperSizeMM(double Width, double Height);
    double PaperWidthMM() const { return fPaperW; }
    double PaperHeightMM() const { return fPaperH; }
    TPrinterOrientation Orientation() const { return fOrientation; }
    void SetOrientation(TPrinterOrientation Value);
    // The unprintable border of the device, millimetres on each side (0 for PDF by default).
    void SetDeviceMarginsMM(double Left, double Top, double Right, double Bottom);

    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the job; the pages already made stay (PDF) or are cancelled (a printer queue).
    void Abort();
    bool Printing() const { return fPrinting; }
    bool Aborted() const { return fAborted; }
    // 1-based number of the page being drawn.
    int32_t PageNumber() const { return fPageNumber; }
    // Printable area in pixels.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    TCanvas* Canvas() const { return fCanvas.get(); }

    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

private:
    void UpdateCaps();
    void CheckIdle() const;
    std::unique_ptr<Impl> fImpl;
    std::unique_ptr<TCanvas> fCanvas;
    String fFileName;
    String fPrinterName;
    String fTitle;
    int32_t fRes = 600;
    double fPaperW = 210.0;
    double fPaperH = 297.0;
    double fMargins[4] = {0, 0, 0, 0};
    TPrinterOrientation fOrientation = poPortrait;
    bool fPrinting = false;
    bool fAborted = false;
    int32_t fPageNumber = 0;
};

// The process's printer (created on first use, freed at exit); SetPrinter puts another in
// its place and returns the previous one (the caller then owns it).
TPrinter* Printer();
TPrinter* SetPrinter(TPrinter* Value);

}  // namespace kesto
