// TKestoToFormattedText: what the document writers share. A writer turns the styled text of
// one attached control (or its selection) into a document, line by line; this base gets the
// document out as a string, into a stream or file, or onto the clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "export/LineWriter.h"
#include "memo/Memo.h"
#include "platform/controls/Clipboard.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace kesto {

namespace exportmsg {
inline constexpr const char16_t* NoControl = u"No KestoMemo is attached to the writer";
}  // namespace exportmsg
KESTO_DECLARE_EXCEPTION(EKestoExportError, Exception)

class TKestoToFormattedText : public TComponent {
public:
    explicit TKestoToFormattedText(TComponent* AOwner);
    ~TKestoToFormattedText() override;

    bool DynFormat() const { return fDynFormat; }
    void SetDynFormat(bool Value) { fDynFormat = Value; }
    TKestoMemo* KestoMemo() const { return fKestoMemo; }
    void SetKestoMemo(TKestoMemo* Value);
    TNotifyEvent OnProgress;

    // The document for the whole text, and for the selection, as lines joined with CR LF
    // (empty without a control, for an empty text or an empty selection).
    String Text();
    String Selection();

    // Writes the whole document (also for an empty text); nothing without a control. With
    // DoPreamble a writer that has a text encoding writes its byte-order mark first.
    void SaveToStream(TStream* Stream, bool UTF8, bool DoPreamble);
    // Writes through a temporary file renamed over FileName, so a failure leaves the old
    // file whole. Raises EKestoExportError without a control.
    void SaveToFile(const String& FileName, bool UTF8, bool DoPreamble);
    // Puts the selection's document on the clipboard (nothing for an empty selection).
    virtual void CopyToClipboard();

    // The clipboard format and the bytes put under it (without the terminating zero).
    virtual TClipFormat ClipboardFormat() = 0;
    virtual void FormatForClipboard(std::string& Data) = 0;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void GetPublishedProperties(TPropList& List) override;

protected:
    // Writes the document for the text between the two navigators into Stream and/or List
    // (either may be null).
    virtual void getFormattedText(TKestoNavigator* StartNav, TKestoNavigator* StopNav, TStream* Stream,
                                  TStrings* List) = 0;
    // The byte-order mark SaveToStream writes with DoPreamble (none by default).
    virtual std::string Preamble(bool UTF8) const;
    // Brings every dynamic attribute of the paragraphs StartPar..StopPar up to date,
    // keywords included, when DynFormat is on.
    void PrepareRange(int32_t StartPar, int32_t StopPar);
    // The document of a range as lines (the string forms and the clipboard use it).
    String RangeText(TKestoNavigator* StartNav, TKestoNavigator* StopNav);

    // Calls OnProgress when more than the control's ProgressInterval has passed since the
    // previous call (or the start); Force calls it in any case.
    void StartProgress();
    void Progress(bool Force);

    bool fUTF8 = false;

private:
    bool fDynFormat = true;
    TKestoMemo* fKestoMemo = nullptr;
    uint32_t fProgressTick = 0;
};

// Joins lines as a string-list text does: each followed by CR LF.
String JoinLines(TStrings* List);

}  // namespace kesto
