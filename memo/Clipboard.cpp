// TKestoMemo: copy, cut and paste through the system clipboard, column blocks with their
// marker, and text without style codes under ksoPlainClipboard.
#include "memo/Clipboard.h"

#include <algorithm>

#include "memo/Memo.h"
#include "support/format/Formatter.h"

namespace kesto {

namespace {

// Keeps the clipboard open for a scope, so that text and marker make one content, and
// closes it however the scope ends.
class TClipboardOpening {
  public:
    explicit TClipboardOpening(TClipboard* C) : fC(C) { fC->Open(); }
    ~TClipboardOpening() { fC->Close(); }
    TClipboardOpening(const TClipboardOpening&) = delete;
    TClipboardOpening& operator=(const TClipboardOpening&) = delete;

  private:
    TClipboard* fC;
};

// Text from the clipboard ends at its first zero unit, as the text format does.
String UpToTerminator(String S) {
    const size_t Zero = S.find(Char(0));
    if (Zero != String::npos) S.resize(Zero);
    return S;
}

}  // namespace

TClipFormat ksBlockTypeFormat() {
    static const TClipFormat Format = RegisterClipboardFormat(ksBlockTypeFormatName);
    return Format;
}

std::vector<uint8_t> ksColumnBlockMarkerData() {
    return {ksColumnBlockMarker};
}

bool ksIsColumnBlockMarker(const std::vector<uint8_t>& Data) {
    return !Data.empty() && Data[0] == ksColumnBlockMarker;
}

String TKestoMemo::SelectedBlockText() {
    if (!fBlockSelection || fSelLen == 0) return String();
    const int32_t Left = std::min(fBlockStartCol, fBlockStopCol);
    const int32_t Right = std::max(fBlockStartCol, fBlockStopCol);
    const int32_t P0 = fSelStart->GetParNb(), P1 = fSelStop->GetParNb();
    String R;
    for (int32_t i = P0; i <= P1; ++i) {
        pParInfo P = fParagraphs->getParPointers(i);
        const int32_t a = ColToOffset(P, Left, fTabStops, PassCodes());
        const int32_t b = ColToOffset(P, Right, fTabStops, PassCodes());
        if (b > a) R += ParView(i).substr(size_t(a), size_t(b - a));
        R += u"\r\n";
    }
    return R;
}

String TKestoMemo::ClipboardText() {
    const String T = fBlockSelection ? SelectedBlockText() : SelText();
    // Plain copies hold no style codes, column blocks included.
    return fOptions.Contains(ksoPlainClipboard) ? StripCodes(T) : T;
}

void TKestoMemo::CopyToClipboard() {
    if (fSelLen == 0) return;
    const bool Block = fBlockSelection;
    const String T = ClipboardText();
    TClipboard* C = Clipboard();
    TClipboardOpening Opening(C);
    C->SetAsText(T);
    if (Block) C->SetBuffer(ksBlockTypeFormat(), ksColumnBlockMarkerData());
}

void TKestoMemo::CutToClipboard() {
    // A control the user may not change gives nothing away by cutting either.
    if (fSelLen == 0 || fReadOnly || fDisplayOnly) return;
    CopyToClipboard();
    SetSelText(String());
}

void TKestoMemo::PasteFromClipboard() {
    if (fReadOnly || fDisplayOnly) return;
    TClipboard* C = Clipboard();
    bool Block = false;
    if (fOptions.Contains(ksoBlockSelection)) {
        const TClipFormat Marker = ksBlockTypeFormat();
        if (C->HasFormat(Marker)) {
            TClipboardOpening Opening(C);
            Block = ksIsColumnBlockMarker(C->GetBuffer(Marker));
        }
    }
    if (!C->HasFormat(CF_UNICODETEXT)) return;
    const String T = UpToTerminator(C->AsText());

    TKestoNavigator* Nav1 = nullptr;
    TKestoNavigator* Nav2 = nullptr;
    TPoint Cols{};
    if (fOptions.Contains(ksoNoOverwriteBlocks)) PrepareKeepBlock(Nav1, Nav2, Cols);
    try {
        // The paste is one undo step of its own.
        fUndo.SetBreak(true);
        if (Block)
            InsertBlock(T);
        else
            SetSelText(T);
        fUndo.SetBreak(true);
    } catch (...) {
        AbandonKeepBlock(Nav1, Nav2);
        throw;
    }
    if (Nav1) EndKeepBlock(Nav1, Nav2, Cols);
}

}  // namespace kesto
