#include "dialogs/lines/KestoLinesEditor.h"

#include "platform/controls/Application.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Streams.h"

namespace kesto {

TFrmKestoLines::TFrmKestoLines() : fMemo(std::make_unique<TKestoMemo>(nullptr)) {
    fMemo->OnChange = [this](TObject*) { KestoMemo1Change(); };
    fMemo->OnStyleChange = [this](TObject*) { KestoMemo1StyleChange(); };
    fMemo->OnSelMove = [this](TObject*) { RefreshWindow(); };
    fMemo->SetScrollBars(ssVertical);
    fFindDialog = std::make_unique<TFindDialog>(nullptr);
    fFindDialog->SetOptions({frDown, frHideWholeWord});
    fFindDialog->OnFind = [this](TObject*) {
        FindDialog1Find();
        RefreshWindow();
    };
}

TFrmKestoLines::~TFrmKestoLines() { UnhookFonts(); }

void TFrmKestoLines::FormShow() {
    if (!MyMemo) throw EInvalidOperation(u"The lines editor has no control to edit (MyMemo is not set)");
    fOrgTxt = MyMemo->Text();
    // The fonts are copied before the hooks go in, so the copy is not taken for a change.
    UnhookFonts();
    fMemo->Font()->Assign(MyMemo->Font());
    fMemo->AltFont()->Assign(MyMemo->AltFont());
    fMemo->SetSelStart(0);
    fMemo->SetHighlightColor(MyMemo->HighlightColor());
    fMemo->SetHighlightBackgnd(MyMemo->HighlightBackgnd());
    fMemo->SetColor(MyMemo->Color());
    fMemo->SetAlignment(MyMemo->Alignment());
    fMemo->SetJustified(MyMemo->Justified());
    fMemo->SetOptions(MyMemo->Options());
    fMemo->SetStaticFormat(MyMemo->StaticFormat());
    fStyleButtons = MyMemo->StaticFormat();
    fMemo->SetText(fOrgTxt);
    // The copy is where editing starts: Undo never takes the window back to empty text.
    fMemo->ClearUndo();
    fMemo->SetScrollTime(0);
    HookFonts();
    fFontChanged = fAltFontChanged = fTextChanged = fApplied = false;
    fApplyEnabled = false;
    fUndoEnabled = fMemo->CanUndo();
    fRedoEnabled = fMemo->CanRedo();
    KestoMemo1StyleChange();
    RefreshWindow();
}

// The find dialog belongs to the showing: it goes when the window closes.
void TFrmKestoLines::FormClose() {
    UnhookFonts();
    fFindDialog->CloseDialog();
}

TLinesEditorWindow& TFrmKestoLines::Window() {
    if (!fWin) {
        fWin = TLinesEditorWindow::Create();
        fWin->SetClient(fMemo.get());
        fWin->OnCommand = [this](TLinesCommand C) { Command(C); };
        fWin->OnShow = [this] { FormShow(); };
        RefreshWindow();
    }
    return *fWin;
}

bool TFrmKestoLines::ShowModal() {
    const bool OK = Window().ShowModal();
    FormClose();
    return OK;
}

void TFrmKestoLines::RefreshWindow() {
    if (!fWin) return;
    fWin->SetStatus(LblOffset(), LblPar());
    fWin->SetEnabled(lcApply, fApplyEnabled);
    fWin->SetEnabled(lcBtnUndo, fUndoEnabled);
    fWin->SetEnabled(lcBtnRedo, fRedoEnabled);
    fWin->SetEnabled(lcFindNext, fFindNextEnabled);
    static constexpr std::pair<TLinesCommand, TKestoFontStyle> Buttons[] = {{lcBtnBold, kfsBold},
                                                                            {lcBtnItalic, kfsItalic},
                                                                            {lcBtnUnderline, kfsUnderline},
                                                                            {lcBtnHighlight, kfsHighlight},
                                                                            {lcBtnAltFont, kfsAltFont}};
    for (auto [c, s] : Buttons) {
        fWin->SetEnabled(c, fStyleButtons);
        fWin->SetDown(c, fStyleDown.Contains(s));
    }
}

// Errors of file commands are shown; the window stays open.
void TFrmKestoLines::Command(TLinesCommand C) {
    try {
        switch (C) {
            case lcNew: New1Click(); break;
            case lcOpen:
                if (auto Name = Window().OpenFile()) LoadFile(*Name);
                break;
            case lcSave: Save1Click(); break;
            case lcSaveAs: SaveAs1Click(); break;
            case lcUndo:
            case lcBtnUndo: fMemo->Undo(); break;
            case lcRedo:
            case lcBtnRedo: fMemo->Redo(); break;
            case lcCut: fMemo->CutToClipboard(); break;
            case lcCopy: fMemo->CopyToClipboard(); break;
            case lcPaste: fMemo->PasteFromClipboard(); break;
            case lcSelectAll: fMemo->SelectAll(); break;
            case lcBold:
            case lcBtnBold: StyleClick(kfsBold); break;
            case lcItalic:
            case lcBtnItalic: StyleClick(kfsItalic); break;
            case lcUnderline:
            case lcBtnUnderline: StyleClick(kfsUnderline); break;
            case lcHighlight:
            case lcBtnHighlight: StyleClick(kfsHighlight); break;
            case lcAltFont:
            case lcBtnAltFont: StyleClick(kfsAltFont); break;
            case lcEnd: BtnEndClick(); break;
            case lcStart: BtnStartClick(); break;
            case lcFont: {
                TFont f;
                f.Assign(fMemo->Font());
                if (Window().ChooseFont(&f)) fMemo->Font()->Assign(&f);
                break;
            }
            case lcAltFontSetup: {
                TFont f;
                f.Assign(fMemo->AltFont());
                if (Window().ChooseFont(&f)) fMemo->AltFont()->Assign(&f);
                break;
            }
            case lcToolbar:
                Window().SetToolbarVisible(!Window().ToolbarVisible());
                Window().SetDown(lcToolbar, Window().ToolbarVisible());
                break;
            case lcApply: BtnApplyClick(); break;
            case lcOK:
                BtnOkClick();
                Window().Close(true);
                break;
            case lcCancel:
                BtnCancelClick();
                Window().Close(false);
                break;
            case lcFind: Find1Click(); break;
            case lcFindNext: FindNext1Click(); break;
            case lcEditMenu:
                Window().SetEnabled(lcUndo, fMemo->CanUndo());
                Window().SetEnabled(lcRedo, fMemo->CanRedo());
                break;
            default: break;
        }
    } catch (const Exception& e) {
        ShowMessage(e.Message());
    }
    RefreshWindow();
}

void TFrmKestoLines::ShowMessage(const String& Text) {
    if (fWin)
        fWin->ShowMessage(Text);
    else
        kesto::ShowMessage(Text);
}

// The hooks go in once per showing and are taken out on closing, so a second showing
// never remembers the hook itself as the control's own handler.
void TFrmKestoLines::HookFonts() {
    if (fHooked) return;
    fOldFontChanged = fMemo->Font()->OnChange;
    fOldAltFontChanged = fMemo->AltFont()->OnChange;
    fMemo->Font()->OnChange = [this](TObject* Sender) {
        fFontChanged = true;
        fApplyEnabled = true;
        if (fOldFontChanged) fOldFontChanged(Sender);
    };
    fMemo->AltFont()->OnChange = [this](TObject* Sender) {
        fAltFontChanged = true;
        fApplyEnabled = true;
        if (fOldAltFontChanged) fOldAltFontChanged(Sender);
    };
    fHooked = true;
}

void TFrmKestoLines::UnhookFonts() {
    if (!fHooked) return;
    fMemo->Font()->OnChange = std::move(fOldFontChanged);
    fMemo->AltFont()->OnChange = std::move(fOldAltFontChanged);
    fOldFontChanged = nullptr;
    fOldAltFontChanged = nullptr;
    fHooked = false;
}

void TFrmKestoLines::KestoMemo1Change() {
    fTextChanged = true;
    fApplyEnabled = true;
    fUndoEnabled = fMemo->CanUndo();
    fRedoEnabled = fMemo->CanRedo();
    RefreshWindow();
}

void TFrmKestoLines::KestoMemo1StyleChange() {
    fStyleDown = fMemo->SelStyle();
    RefreshWindow();
}

void TFrmKestoLines::WriteBack(const String& Text) {
    MyMemo->BeginUpdate();
    try {
        MyMemo->SetText(Text);
    } catch (...) {
        MyMemo->EndUpdate();
        throw;
    }
    MyMemo->EndUpdate();
}

void TFrmKestoLines::BtnApplyClick() {
    if (fFontChanged) MyMemo->Font()->Assign(fMemo->Font());
    if (fAltFontChanged) MyMemo->AltFont()->Assign(fMemo->AltFont());
    fFontChanged = fAltFontChanged = false;
    fApplyEnabled = false;
    // A font-only change leaves the control's text, its marks and its undo history alone.
    if (!fTextChanged) return;
    WriteBack(fMemo->Text());
    fTextChanged = false;
    fApplied = true;
}

void TFrmKestoLines::BtnOkClick() {
    if (fApplyEnabled) BtnApplyClick();
    FormClose();
}

void TFrmKestoLines::BtnCancelClick() {
    // Only text that was applied is taken back; otherwise the control was never touched.
    if (fApplied) WriteBack(fOrgTxt);
    fApplied = false;
    FormClose();
}

// --- files ---

void TFrmKestoLines::New1Click() {
    fMemo->Clear();
    fEditFile.clear();
}

void TFrmKestoLines::LoadFile(const String& FileName) {
    {
        TFileStream Stream(FileName, fmOpenRead);
        fMemo->Lines()->LoadFromStream(&Stream);
    }
    fEditFile = FileName;
    KestoMemo1StyleChange();
}

void TFrmKestoLines::Save1Click() {
    if (fEditFile.empty()) {
        SaveAs1Click();
        return;
    }
    SafeSaveToFile(fEditFile, [this](TStream* Stream) { fMemo->Lines()->SaveToStream(Stream); });
}

String TFrmKestoLines::WithDefaultSuffix(const String& FileName) {
    const size_t slash = FileName.find_last_of(u'/');
    const size_t dot = FileName.find_last_of(u'.');
    // A name ending in a full stop keeps its form: it names its extension (an empty one).
    if (dot != String::npos && (slash == String::npos || dot > slash)) return FileName;
    return FileName + u".TXT";
}

void TFrmKestoLines::SaveAs1Click() {
    std::optional<String> Name;
    if (SaveAsHook)
        Name = SaveAsHook();
    else if (fWin)
        Name = fWin->SaveFile(u"TXT");
    else
        return;
    if (!Name) return;
    fEditFile = WithDefaultSuffix(*Name);
    Save1Click();
}

// --- search ---

void TFrmKestoLines::Find1Click() { fFindDialog->Execute(); }

void TFrmKestoLines::FindNext1Click() {
    if (fFindDialog->FindText().empty())
        Find1Click();
    else
        FindDialog1Find();
}

namespace {

// The hourglass over the application while a search runs, also when it raises.
struct TBusyCursor {
    TBusyCursor() { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(crDefault); }
};

}  // namespace

void TFrmKestoLines::FindDialog1Find() {
    const TFindOptions O = fFindDialog->Options();
    bool Found;
    {
        TBusyCursor Busy;
        Found = fMemo->FindTxt(fFindDialog->FindText(), O.Contains(frDown), O.Contains(frMatchCase),
                               O.Contains(frWholeWord), false);
        if (Found) fMemo->ScrollInView();
    }
    if (!Found) ShowMessage(u"Search string not found");
    if (fWin) fWin->Activate();
    fFindNextEnabled = true;
}

// --- editing ---

void TFrmKestoLines::StyleClick(TKestoFontStyle Style) {
    switch (Style) {
        case kfsBold: fMemo->SetBold(); break;
        case kfsItalic: fMemo->SetItalic(); break;
        case kfsUnderline: fMemo->SetUnderline(); break;
        case kfsHighlight: fMemo->SetHighlight(); break;
        case kfsAltFont: fMemo->SetAltFont(); break;
        default: return;
    }
    KestoMemo1StyleChange();
}

void TFrmKestoLines::BtnEndClick() {
    fMemo->SetSelLength(0);
    fMemo->SetSelStart(fMemo->CharCount());
    fMemo->ScrollInView();
}

void TFrmKestoLines::BtnStartClick() {
    fMemo->SetSelLength(0);
    fMemo->SetSelStart(0);
    fMemo->ScrollInView();
}

}  // namespace kesto
