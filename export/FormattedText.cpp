/*
 * Carries a range of the attached control's text into a string, a stream, a file or the clipboard,
 * while a subclass produces the document itself in getFormattedText. The string forms collect its
 * lines in a list, and the stream form hands it the stream directly. Saving to a file wraps the
 * stream form, and the clipboard takes finished bytes from the subclass. StartProgress has to run
 * before the first Progress call, which measures from the tick it stores.
 */
#include "export/FormattedText.h"

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {

TKestoToFormattedText::TKestoToFormattedText(TComponent* AOwner) : TComponent(AOwner) {}

// Detaching withdraws the free notification, so the control keeps no reference to a destroyed
// writer.
TKestoToFormattedText::~TKestoToFormattedText() { SetKestoMemo(nullptr); }

void TKestoToFormattedText::SetKestoMemo(TKestoMemo* Value) {
    if (Value == fKestoMemo) return;
    if (fKestoMemo) fKestoMemo->RemoveFreeNotification(this);
    fKestoMemo = Value;
    if (fKestoMemo) fKestoMemo->FreeNotification(this);
}

void TKestoToFormattedText::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The control is being destroyed here, so the pointer is just dropped, without going through
    // SetKestoMemo.
    if (Operation == opRemove && AComponent == fKestoMemo) fKestoMemo = nullptr;
}

void TKestoToFormattedText::GetPublishedProperties(TPropList& List) {
    TComponent::GetPublishedProperties(List);
    List.AddBool(u"DynFormat", &TKestoToFormattedText::DynFormat, &TKestoToFormattedText::SetDynFormat, NoDefault);
    List.AddComponent(u"KestoMemo", &TKestoToFormattedText::KestoMemo, &TKestoToFormattedText::SetKestoMemo);
    List.AddMethod(u"OnProgress");
}

String JoinLines(TStrings* List) {
    String Result;
    for (int i = 0; i < List->Count(); ++i) {
        Result += List->Strings(i);
        Result += u"\r\n";
    }
    return Result;
}

String TKestoToFormattedText::RangeText(TKestoNavigator* StartNav, TKestoNavigator* StopNav) {
    TStringList Lines;
    getFormattedText(StartNav, StopNav, nullptr, &Lines);
    return JoinLines(&Lines);
}

String TKestoToFormattedText::Text() {
    if (!fKestoMemo || fKestoMemo->CharCount() == 0) return String();
    TKestoNavigator Start(fKestoMemo), Stop(fKestoMemo);
    Stop.SetPos(fKestoMemo->CharCount());
    return RangeText(&Start, &Stop);
}

String TKestoToFormattedText::Selection() {
    if (!fKestoMemo || fKestoMemo->SelLength() == 0) return String();
    return RangeText(fKestoMemo->SelStartNav(), fKestoMemo->SelStopNav());
}

std::string TKestoToFormattedText::Preamble(bool) const { return std::string(); }

void TKestoToFormattedText::SaveToStream(TStream* Stream, bool UTF8, bool DoPreamble) {
    if (!fKestoMemo) return;
    // Writers read fUTF8 while they run. The destructor puts it back to false even when writing
    // throws, so a later string export does not inherit the setting.
    struct TUtf8Scope {
        bool& Flag;
        TUtf8Scope(bool& F, bool V) : Flag(F) { Flag = V; }
        ~TUtf8Scope() { Flag = false; }
    } Scope(fUTF8, UTF8);
    if (DoPreamble) {
        std::string Mark = Preamble(UTF8);
        if (!Mark.empty()) Stream->WriteBuffer(Mark.data(), int64_t(Mark.size()));
    }
    TKestoNavigator Start(fKestoMemo), Stop(fKestoMemo);
    Stop.SetPos(fKestoMemo->CharCount());
    getFormattedText(&Start, &Stop, Stream, nullptr);
}

void TKestoToFormattedText::SaveToFile(const String& FileName, bool UTF8, bool DoPreamble) {
    // Checked before the file is touched: SaveToStream returns silently without a control, and an
    // empty result would then count as a successful save.
    if (!fKestoMemo) throw EKestoExportError(exportmsg::NoControl);
    SafeSaveToFile(FileName, [&](TStream* Stream) { SaveToStream(Stream, UTF8, DoPreamble); });
}

void TKestoToFormattedText::CopyToClipboard() {
    if (!fKestoMemo || fKestoMemo->SelLength() == 0) return;
    TClipFormat Format = ClipboardFormat();
    std::string Data;
    // The bytes are built before the clipboard is opened, so an exception in the writer leaves its
    // old contents in place.
    FormatForClipboard(Data);
    Data.push_back('\0');  // readers of these formats expect a terminated block
    TClipboard* Clip = Clipboard();
    Clip->Open();
    try {
        Clip->Clear();
        Clip->SetBuffer(Format, Data.data(), Data.size());
    } catch (...) {
        Clip->Close();
        throw;
    }
    Clip->Close();
}

// Needs an attached control when DynFormat is on, as the pointer is not tested here.
void TKestoToFormattedText::PrepareRange(int32_t StartPar, int32_t StopPar) {
    // Keywords too, not only sections: paragraphs the deferred formatter has not reached yet
    // would otherwise leave without their keyword colours.
    if (fDynFormat) fKestoMemo->DoDynParse(StartPar, StopPar, false);
}

void TKestoToFormattedText::StartProgress() { fProgressTick = GetTickCount(); }

void TKestoToFormattedText::Progress(bool Force) {
    if (!OnProgress) return;
    uint32_t Now = GetTickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    if (Force || Now - fProgressTick > fKestoMemo->ProgressInterval()) {
        OnProgress(this);
        // Now was read before the handler ran, so time spent in the handler counts towards the
        // next interval.
        fProgressTick = Now;
    }
}

}  // namespace kesto
