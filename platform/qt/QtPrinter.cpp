// TPrinter on QPrinter: a system print queue, or a PDF file.
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "platform/controls/Printer.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtPrinterInterop.h"

namespace kesto {

// Members are destroyed in reverse order, so the painter goes before the device it paints on.
struct TPrinter::Impl {
    std::unique_ptr<QPrinter> Device;
    QPainter Painter;
};

namespace {

// W and H are the portrait paper and M holds left, top, right and bottom, all in millimetres.
// Landscape turns the sheet: 210 x 297 then has a full rectangle 297 wide and 210 high.
QPageLayout LayoutOf(double W, double H, TPrinterOrientation O, const double* M) {
    const QPageSize Size(QSizeF(W, H), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(Size, O == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(M[0], M[1], M[2], M[3]), QPageLayout::Millimeter);
}

// An inch is 25.4 mm, so 210 mm at 600 pixels per inch is 4960.6, rounded to 4961.
int32_t Pixels(double Millimetres, int32_t Ppi) { return int32_t(std::lround(Millimetres / 25.4 * Ppi)); }

}  // namespace

TPrinter::TPrinter() : fImpl(std::make_unique<Impl>()), fCanvas(std::make_unique<TCanvas>()) { UpdateCaps(); }

// A job still open is closed quietly here: canvas painting ends first, then the painter, while its
// device still exists. Unlike EndDoc, nothing is raised.
TPrinter::~TPrinter() {
    if (fPrinting) {
        qt::EndCanvasPaint(fCanvas.get());
        if (fImpl->Painter.isActive()) fImpl->Painter.end();
    }
}

bool TPrinter::PrinterInstalled() {
    qt::EnsureGuiApplication();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// Called first by the setters and BeginDoc, so the settings cannot change under a running job.
void TPrinter::CheckIdle() const {
    if (fPrinting) throw EPrinter(ksPrintingMsg);
}

void TPrinter::SetOutputFileName(const String& Value) {
    CheckIdle();
    fFileName = Value;
}

void TPrinter::SetPrinterName(const String& Value) {
    CheckIdle();
    fPrinterName = Value;
}

void TPrinter::SetResolution(int32_t Value) {
    CheckIdle();
    fRes = std::max(1, Value);
    UpdateCaps();
}

void TPrinter::SetPaperSizeMM(double Width, double Height) {
    CheckIdle();
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(Width > 0) || !(Height > 0)) throw EPrinter(u"Invalid paper size");
    fPaperW = Width;
    fPaperH = Height;
    UpdateCaps();
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    CheckIdle();
    fOrientation = Value;
    UpdateCaps();
}

void TPrinter::SetDeviceMarginsMM(double Left, double Top, double Right, double Bottom) {
    CheckIdle();
    const double M[4] = {Left, Top, Right, Bottom};
    for (int i = 0; i < 4; ++i) fMargins[i] = std::max(0.0, M[i]);
    UpdateCaps();
}

// The device caps follow the settings at once, so a layout can be measured before a job.
void TPrinter::UpdateCaps() {
    // PhysicalWidth and PhysicalHeight describe the whole sheet; HorzRes and VertRes describe the
    // area inside the margins, and the offsets say where that area starts.
    const QPageLayout L = LayoutOf(fPaperW, fPaperH, fOrientation, fMargins);
    const QRectF Full = L.fullRect(QPageLayout::Millimeter);
    const QRectF Paint = L.paintRect(QPageLayout::Millimeter);
    TDeviceCaps C;
    C.Technology = DT_RASPRINTER;
    C.LogPixelsX = fRes;
    C.LogPixelsY = fRes;
    C.PhysicalWidth = Pixels(Full.width(), fRes);
    C.PhysicalHeight = Pixels(Full.height(), fRes);
    C.PhysicalOffsetX = Pixels(Paint.left() - Full.left(), fRes);
    C.PhysicalOffsetY = Pixels(Paint.top() - Full.top(), fRes);
    C.HorzRes = Pixels(Paint.width(), fRes);
    C.VertRes = Pixels(Paint.height(), fRes);
    fCanvas->SetDeviceCaps(C);
    // Fonts given in points come out at the printer's size, as on a printer's canvas.
    fCanvas->Font()->SetPixelsPerInch(fRes);
}

int32_t TPrinter::PageWidth() const { return fCanvas->DeviceCaps().HorzRes; }
int32_t TPrinter::PageHeight() const { return fCanvas->DeviceCaps().VertRes; }

// The job state is set only after the painter has started, so a failed start leaves the printer
// idle with its settings intact.
void TPrinter::BeginDoc() {
    CheckIdle();
    if (!Usable()) throw EPrinter(ksNoPrinterMsg);
    qt::EnsureGuiApplication();
    const int32_t Res = fRes;
    auto P = std::make_unique<QPrinter>(QPrinter::HighResolution);
    qt::ToQPrinter(*this, *P);
    // ToQPrinter carries no resolution, so it is set here.
    P->setResolution(Res);
    P->setDocName(QString::fromStdU16String(fTitle));
    P->setCreator(QStringLiteral("KestoMemo"));
    if (!fImpl->Painter.begin(P.get())) {
        throw EPrinter(PrintsToFile() ? u"Cannot write the file " + fFileName : String(ksNoPrinterMsg));
    }
    // A printer driver may keep its own resolution: our pixels stay 1/Resolution inch.
    const double Scale = double(P->resolution()) / Res;
    if (Scale != 1.0) fImpl->Painter.setTransform(QTransform::fromScale(Scale, Scale));
    fImpl->Device = std::move(P);
    fPrinting = true;
    fAborted = false;
    fPageNumber = 1;
    // The caps are saved before the painter is attached and put back afterwards, so measurements
    // made before the job still hold while drawing.
    const TDeviceCaps Caps = fCanvas->DeviceCaps();
    qt::AttachCanvasPainter(fCanvas.get(), &fImpl->Painter);
    fCanvas->SetDeviceCaps(Caps);
}

void TPrinter::NewPage() {
    if (!fPrinting) throw EPrinter(ksNotPrintingMsg);
    fImpl->Device->newPage();
    ++fPageNumber;
}

// The painter must end before its device is destroyed. All state is reset before a failure is
// raised, so the printer is idle again even when EndDoc throws.
void TPrinter::EndDoc() {
    if (!fPrinting) throw EPrinter(ksNotPrintingMsg);
    qt::EndCanvasPaint(fCanvas.get());
    const bool Ok = fImpl->Painter.end();
    fImpl->Device.reset();
    fPrinting = false;
    fPageNumber = 0;
    UpdateCaps();
    if (!Ok && !fAborted) throw EPrinter(u"The print job could not be completed");
}

// A queued job is aborted on the device, while a PDF is simply finished by EndDoc. Setting
// fAborted first keeps EndDoc from reporting the broken job as an error; it stays set until the
// next BeginDoc.
void TPrinter::Abort() {
    if (!fPrinting) throw EPrinter(ksNotPrintingMsg);
    fAborted = true;
    if (!PrintsToFile()) fImpl->Device->abort();
    EndDoc();
}

namespace qt {

void ToQPrinter(const TPrinter& From, QPrinter& To) {
    if (From.PrintsToFile()) {
        To.setOutputFormat(QPrinter::PdfFormat);
        To.setOutputFileName(QString::fromStdU16String(From.OutputFileName()));
    } else {
        To.setOutputFormat(QPrinter::NativeFormat);
        if (!From.PrinterName().empty()) To.setPrinterName(QString::fromStdU16String(From.PrinterName()));
    }
    // Without full-page mode the painter's origin is the corner of the printable area, matching
    // the HorzRes and VertRes that UpdateCaps reports.
    To.setFullPage(false);
    const double M[4] = {From.DeviceMarginMM(0), From.DeviceMarginMM(1), From.DeviceMarginMM(2), From.DeviceMarginMM(3)};
    To.setPageLayout(LayoutOf(From.PaperWidthMM(), From.PaperHeightMM(), From.Orientation(), M));
}

// Margins and resolution are not copied back. The setters raise EPrinter if To is in the middle of
// a job.
void FromQPrinter(TPrinter& To, const QPrinter& From) {
    if (From.outputFormat() == QPrinter::PdfFormat && !From.outputFileName().isEmpty()) {
        To.SetOutputFileName(From.outputFileName().toStdU16String());
    } else {
        To.SetOutputFileName(String());
        To.SetPrinterName(From.printerName().toStdU16String());
    }
    const QPageLayout L = From.pageLayout();
    // The layout's size is the portrait paper; the orientation turns it.
    const QSizeF Size = L.pageSize().size(QPageSize::Millimeter);
    To.SetPaperSizeMM(Size.width(), Size.height());
    To.SetOrientation(L.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
}

}  // namespace qt

namespace {
std::unique_ptr<TPrinter>& ThePrinter() {
    static std::unique_ptr<TPrinter> P;
    return P;
}
}  // namespace

// The printer is created on first use, and again after SetPrinter(nullptr).
TPrinter* Printer() {
    auto& P = ThePrinter();
    if (!P) P = std::make_unique<TPrinter>();
    return P.get();
}

// Takes ownership of Value and hands the previous printer, which may be null, to the caller to
// delete. Releasing before the reset keeps the old one alive.
TPrinter* SetPrinter(TPrinter* Value) {
    auto& P = ThePrinter();
    TPrinter* Old = P.release();
    P.reset(Value);
    return Old;
}

}  // namespace kesto
