// The print dialogs on QPrintDialog and QPageSetupDialog.
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/controls/PrintDialogs.h"
#include "platform/controls/Printer.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtPrinterInterop.h"

namespace kesto {

// The dialog edits a temporary QPrinter seeded from the shared Printer(). Settings are copied back
// only on acceptance, so a cancel changes neither the printer nor this object's range fields. The
// printer must be idle by then, since the setters FromQPrinter calls raise EPrinter during a job.
bool TPrintDialog::Execute() {
    qt::EnsureApplication();
    QPrinter P(QPrinter::HighResolution);
    qt::ToQPrinter(*Printer(), P);
    QPrintDialog D(&P);
    QAbstractPrintDialog::PrintDialogOptions O = QAbstractPrintDialog::PrintToFile;
    if (fOptions.Contains(poPageNums)) O |= QAbstractPrintDialog::PrintPageRange;
    if (fOptions.Contains(poSelection)) O |= QAbstractPrintDialog::PrintSelection;
    if (fOptions.Contains(poDisablePrintToFile)) O &= ~QAbstractPrintDialog::PrintToFile;
    D.setOptions(O);
    // The upper bound is lifted to the lower one, so a minimum of 5 with a maximum of 0 gives 5 to
    // 5.
    D.setMinMax(fMinPage, std::max(fMinPage, fMaxPage));
    // A start page of 0 or less presets nothing; a start of 3 with an end of 0 presets 3 to 3.
    if (fFromPage > 0) P.setFromTo(fFromPage, std::max(fFromPage, fToPage));
    D.setPrintRange(fPrintRange == prSelection  ? QAbstractPrintDialog::Selection
                    : fPrintRange == prPageNums ? QAbstractPrintDialog::PageRange
                                                : QAbstractPrintDialog::AllPages);
    if (D.exec() != QDialog::Accepted) return false;
    switch (D.printRange()) {
        case QAbstractPrintDialog::Selection: fPrintRange = prSelection; break;
        case QAbstractPrintDialog::PageRange:
            fPrintRange = prPageNums;
            fFromPage = P.fromPage();
            fToPage = P.toPage();
            break;
        default: fPrintRange = prAllPages; break;
    }
    qt::FromQPrinter(*Printer(), P);
    return true;
}

// As in TPrintDialog, a cancel leaves the shared printer untouched.
bool TPrinterSetupDialog::Execute() {
    qt::EnsureApplication();
    QPrinter P(QPrinter::HighResolution);
    qt::ToQPrinter(*Printer(), P);
    QPageSetupDialog D(&P);
    if (D.exec() != QDialog::Accepted) return false;
    qt::FromQPrinter(*Printer(), P);
    return true;
}

}  // namespace kesto
