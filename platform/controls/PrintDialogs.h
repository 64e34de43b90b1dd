// The print dialog (which pages, or the selection; a print queue or a PDF file) and the
// printer setup dialog (paper and orientation), both working on the process's Printer().
#pragma once

#include <cstdint>

#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"

namespace kesto {

enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : uint8_t { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = Set<TPrintDialogOption, uint8_t>;

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
    TPrintDialogOptions Options() const { return fOptions; }
    void SetOptions(TPrintDialogOptions Value) { fOptions = Value; }
    TPrintRange PrintRange() const { return fPrintRange; }
    void SetPrintRange(TPrintRange Value) { fPrintRange = Value; }
    int32_t FromPage() const { return fFromPage; }
    void SetFromPage(int32_t Value) { fFromPage = Value; }
    int32_t ToPage() const { return fToPage; }
    void SetToPage(int32_t Value) { fToPage = Value; }
    int32_t MinPage() const { return fMinPage; }
    void SetMinPage(int32_t Value) { fMinPage = Value; }
    int32_t MaxPage() const { return fMaxPage; }
    void SetMaxPage(int32_t Value) { fMaxPage = Value; }
    // Shows the dialog; true when confirmed (the printer then prints where it was told).
    bool Execute();

private:
    TPrintDialogOptions fOptions;
    TPrintRange fPrintRange = prAllPages;
    int32_t fFromPage = 0, fToPage = 0, fMinPage = 0, fMaxPage = 0;
};

class TPrinterSetupDialog : public TComponent {
public:
    explicit TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}
    bool Execute();
};

}  // namespace kesto
