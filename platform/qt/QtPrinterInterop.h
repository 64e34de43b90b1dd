// Internal to platform/qt: a TPrinter's settings to and from a QPrinter (for the print and
// printer setup dialogs).
#pragma once

#include "platform/controls/Printer.h"

class QPrinter;

namespace kesto::qt {

void ToQPrinter(const TPrinter& From, QPrinter& To);
// Output (a PDF file or a print queue), paper and orientation as chosen in a dialog.
void FromQPrinter(TPrinter& To, const QPrinter& From);

}  // namespace kesto::qt
