// TKestoToRTF: writes the styled text of a control as a Rich Text Format document: the
// control's two fonts, a colour table, the paragraph alignment and line spacing, and per run
// the static styles or, where a dynamic attribute applies, its style and colours.
#pragma once

#include "export/FormattedText.h"

namespace kesto {

class TKestoToRTF : public TKestoToFormattedText {
public:
    explicit TKestoToRTF(TComponent* AOwner);

    // Line spacing: > 0 an at-least line height in inches, < 0 a multiple of single
    // spacing (-1 is single), 0 none.
    float RTFLeading() const { return fRTFLeading; }
    void SetRTFLeading(float Value) { fRTFLeading = Value; }

    TClipFormat ClipboardFormat() override;
    // The selection's document in the stream's 8-bit form (characters beyond ASCII escaped).
    void FormatForClipboard(std::string& Data) override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void getFormattedText(TKestoNavigator* StartNav, TKestoNavigator* StopNav, TStream* Stream,
                          TStrings* List) override;

private:
    float fRTFLeading = -1.0f;
};

// The 8-bit form of one RTF line: ASCII as it is, every other code unit as \uN? (N signed,
// as RTF readers expect).
std::string RtfLineBytes(StringView Line);

}  // namespace kesto
