#include "dialogs/keys/KeysEditorDialog.h"

namespace kesto {

std::function<void(const String& Keyword)> KeysEditorHelpHook;

namespace {

constexpr const char16_t* TextFilter = u"Ini files (*.ini)|*.ini|Text files (*.txt)|*.txt|All files|*.*";
constexpr const char16_t* IniFilter = u"Ini files (*.ini)|*.ini|All files|*.*";
constexpr const char16_t* KbnFilter = u"Binary files (*.kbn)|*.kbn|All files|*.*";
constexpr const char16_t* PairPromptTitle = u"Start-Stop key Editor";

TKeysCheck ToWindow(TCheckState s) { return s == csMixed ? kcsGrey : s == csChecked ? kcsChecked : kcsUnchecked; }

bool IsLoad(TKeysControl C) { return C == kwLoadText || C == kwLoadIni || C == kwLoadKbn; }

}  // namespace

TDlgExtKeysEditor::TDlgExtKeysEditor(TKeywordList* List, bool Extended, bool EditWords)
    : fData(List, Extended, EditWords), fWin(TKeysEditorWindow::Create()), fKeys(List) {
    Setup(Extended, false);
    if (!EditWords) {
        for (TKeysControl c : {kwLoadText, kwLoadIni, kwLoadKbn}) fWin->SetVisible(c, false);
        // Moving would change the words too: their order is part of the list.
        for (TKeysControl c : {kwInsert, kwAdd, kwDelete, kwMoveUp, kwMoveDown, kwMatchCase, kwWholeWords, kwContext,
                               kwScope, kwPriority, kwPosInfo})
            fWin->SetEnabled(c, false);
        fWin->SetVisible(kwHint, false);
        fWin->SetReadOnly(true);
    }
    RefreshItems();
}

TDlgExtKeysEditor::TDlgExtKeysEditor(TStartStopKeyList* List, bool Extended)
    : fData(List, Extended), fWin(TKeysEditorWindow::Create()), fPairs(List) {
    fWin->SetPairMode(true);
    Setup(Extended, true);
    if (!Extended)
        for (TKeysControl c : {kwLoadText, kwLoadIni, kwLoadKbn, kwSaveText, kwSaveIni, kwSaveKbn})
            fWin->SetVisible(c, false);
    fWin->SetText(kwTitle, String());
    fWin->SetText(kwOptions, u"Options for selected start-stop keys");
    for (TKeysControl c : {kwCrossPar, kwCollapsible, kwEndAtDel}) fWin->SetVisible(c, true);
    RefreshItems();
}

TDlgExtKeysEditor::~TDlgExtKeysEditor() = default;

void TDlgExtKeysEditor::Setup(bool Extended, bool Pairs) {
    const String Caption = Pairs ? u"Start-Stop keys Editor" : u"Keywords editor";
    fWin->SetCaption(Extended ? u"Extended " + Caption : Caption);
    if (!Extended) fWin->SetCompact(153);
    std::vector<String> Names;
    GetCursorValues([&](const String& Name) { Names.push_back(Name); });
    fWin->SetCursorNames(Names);
    Bind();
}

void TDlgExtKeysEditor::Bind() {
    fWin->OnClick = [this](TKeysControl C) { Click(C); };
    fWin->OnCheck = [this](TKeysControl C, bool On) { ChkBxClick(C, On); };
    fWin->OnEditExit = [this](TKeysControl C, const String& T) { Guarded([&] { EdContextExit(C, T); }); };
    fWin->OnCursorChosen = [this](const String& N) { Guarded([&] { CbCursorsChange(N); }); };
    fWin->OnRadio = [this](int i) { RgPosInfoClick(i); };
    fWin->OnSelection = [this](const std::vector<bool>& S, int F) { SelectItems(S, F); };
    fWin->OnEditing = [this](int i) {
        if (fPairs) EditPair(i);
        return fPairs == nullptr;
    };
    fWin->OnEdited = [this](int i, const String& T) { ItemEdited(i, T); };
    fWin->OnListFocus = [this](bool In) {
        fWin->SetVisible(kwHint, In && fData.Count() > 0 && !fData.ReadOnlyWords());
    };
    fWin->OnShow = [this] { FormShow(); };
}

// Errors of the handlers are shown; the dialog stays open with the items it has.
template <typename F>
void TDlgExtKeysEditor::Guarded(F&& Body) {
    try {
        Body();
    } catch (const Exception& e) {
        fWin->ShowError(e.Message());
    }
}

void TDlgExtKeysEditor::Click(TKeysControl C) {
    switch (C) {
        case kwInsert: BtnInsertClick(false); return;
        case kwAdd: BtnInsertClick(true); return;
        case kwDelete: BtnDeleteClick(); return;
        case kwMoveUp: BtnMoveClick(-1); return;
        case kwMoveDown: BtnMoveClick(+1); return;
        case kwClearFore: BtnResetColorsClick(true); return;
        case kwClearBack: BtnResetColorsClick(false); return;
        case kwHelp:
            if (KeysEditorHelpHook) KeysEditorHelpHook(u"Keywords editor");
            return;
        case kwForegnd:
        case kwBackgnd: {
            const TKeySelectionView v = fData.View();
            const bool fore = C == kwForegnd;
            const bool shown = fore ? v.ForeVisible : v.BackVisible;
            const TColor start = shown ? (fore ? v.Foregnd : v.Backgnd) : TColor(0);
            if (auto c = fWin->ChooseColor(start)) SetColor(fore, *c);
            return;
        }
        case kwLoadText:
        case kwLoadIni:
        case kwLoadKbn:
        case kwSaveText:
        case kwSaveIni:
        case kwSaveKbn: {
            const String Filter = (C == kwLoadKbn || C == kwSaveKbn)   ? KbnFilter
                                  : (C == kwLoadIni || C == kwSaveIni) ? IniFilter
                                                                       : TextFilter;
            auto Name = IsLoad(C) ? fWin->OpenFile(Filter) : fWin->SaveFile(Filter);
            if (!Name) return;
            if (IsLoad(C))
                LoadFile(C, *Name);
            else
                SaveFile(C, *Name);
            return;
        }
        default: return;
    }
}

void TDlgExtKeysEditor::RefreshItems() {
    std::vector<std::pair<String, String>> Items;
    for (const auto& it : fData.Items()) Items.emplace_back(it.Key, it.StopKey);
    fWin->SetItems(Items);
    for (int i = 0; i < fData.Count(); ++i) fWin->SetItemSelected(i, fData.Item(i).Selected);
    fWin->SetFocusedItem(fData.Focused());
    ProcessSelection();
}

void TDlgExtKeysEditor::FormShow() {
    if (fData.Count() > 0 && fData.SelectedCount() == 0) {
        fData.SelectOnly(0);
        RefreshItems();
    } else {
        ProcessSelection();
    }
}

bool TDlgExtKeysEditor::Execute() { return Finish(fWin->ShowModal()); }

bool TDlgExtKeysEditor::Finish(bool OK) {
    if (!OK || !fData.Modified()) return false;
    if (fKeys) fData.WriteBack(fKeys);
    if (fPairs) fData.WriteBack(fPairs);
    return true;
}

// --- selection ---

void TDlgExtKeysEditor::SelectItems(const std::vector<bool>& Selected, int Focused) {
    for (int i = 0; i < fData.Count() && size_t(i) < Selected.size(); ++i) fData.Select(i, Selected[size_t(i)]);
    fData.SetFocused(Focused);
    // The window shows what was taken (also when the selection came from elsewhere).
    for (int i = 0; i < fData.Count(); ++i) fWin->SetItemSelected(i, fData.Item(i).Selected);
    fWin->SetFocusedItem(fData.Focused());
    ProcessSelection();
}

void TDlgExtKeysEditor::ProcessSelection() {
    fWin->SetText(kwSelCount, fData.SelectionCaption());
    const TKeySelectionView v = fData.View();
    if (v.Empty) {
        fWin->SetEnabled(kwOptions, false);
        fWin->SetGrey(kwOptions, true);
        fWin->SetEnabled(kwDelete, false);
        fWin->SetVisible(kwHint, false);
        return;
    }
    fWin->SetEnabled(kwOptions, true);
    fWin->SetGrey(kwOptions, false);
    if (!fData.ReadOnlyWords()) fWin->SetEnabled(kwDelete, true);
    if (fWin->ListHasFocus() && !fData.ReadOnlyWords()) fWin->SetVisible(kwHint, true);
    fInSelect = true;
    for (int c = 0; c < kcCheckCount; ++c) fWin->SetCheck(TKeysControl(c), ToWindow(v.Checks[c]));
    fWin->SetRadio(v.PosInfo);
    fWin->SetGrey(kwPosInfo, v.PosInfoMixed);
    fWin->SetVisible(kwForeSwatch, v.ForeVisible);
    fWin->SetVisible(kwBackSwatch, v.BackVisible);
    fWin->SetSwatch(kwForeSwatch, v.Foregnd, v.ForeMixed);
    fWin->SetSwatch(kwBackSwatch, v.Backgnd, v.BackMixed);
    fWin->SetText(kwContext, IntToStr(v.ContextNumber));
    fWin->SetText(kwScope, IntToStr(v.Scope));
    fWin->SetText(kwPriority, IntToStr(v.Priority));
    fWin->SetGrey(kwContext, v.ContextMixed);
    fWin->SetGrey(kwScope, v.ScopeMixed);
    fWin->SetGrey(kwPriority, v.PriorityMixed);
    fWin->SetMousePointer(v.Cursor);
    fWin->SetCursorName(CursorToString(v.Cursor));
    fWin->SetGrey(kwCursors, v.CursorMixed);
    fWin->SetVisible(kwClearFore, v.ForeVisible);
    fWin->SetVisible(kwClearBack, v.BackVisible);
    fInSelect = false;
}

// --- options ---

void TDlgExtKeysEditor::ChkBxClick(TKeysControl Box, bool Checked) {
    if (fInSelect || int(Box) >= int(kcCheckCount)) return;
    fData.ApplyCheck(TKeyCheck(Box), Checked);
    ProcessSelection();
}

void TDlgExtKeysEditor::RgPosInfoClick(int Index) {
    if (fInSelect) return;
    fData.ApplyPosInfo(Index);
    ProcessSelection();
}

void TDlgExtKeysEditor::EdContextExit(TKeysControl Edit, const String& Text) {
    if (fInSelect) return;
    if (Edit == kwContext) fData.ApplyContext(Text);
    if (Edit == kwScope) fData.ApplyScope(Text);
    if (Edit == kwPriority) fData.ApplyPriority(Text);
    ProcessSelection();
}

void TDlgExtKeysEditor::CbCursorsChange(const String& Name) {
    if (fInSelect) return;
    const TCursor c = StringToCursor(Name);
    fData.ApplyCursor(c);
    fWin->SetMousePointer(c);
    ProcessSelection();
}

void TDlgExtKeysEditor::SetColor(bool Foreground, TColor Color) {
    if (Foreground)
        fData.ApplyForegnd(Color);
    else
        fData.ApplyBackgnd(Color);
    ProcessSelection();
}

void TDlgExtKeysEditor::BtnResetColorsClick(bool Foreground) { SetColor(Foreground, clNone); }

// --- items ---

void TDlgExtKeysEditor::BtnInsertClick(bool Append) {
    const int at = Append ? fData.Count() : (fData.Focused() < 0 ? 0 : fData.Focused());
    const int i = fData.InsertItem(at);
    fData.SelectOnly(i);
    RefreshItems();
    if (fPairs)
        EditPair(i);
    else
        fWin->EditItem(i);
}

void TDlgExtKeysEditor::BtnDeleteClick() {
    fData.DeleteSelected();
    RefreshItems();
    fWin->SetEnabled(kwDelete, false);
}

void TDlgExtKeysEditor::BtnMoveClick(int Delta) {
    if (fData.ReadOnlyWords()) return;
    if (fData.MoveFocused(Delta)) RefreshItems();
}

void TDlgExtKeysEditor::ItemEdited(int Index, const String& Text) {
    if (Index < 0 || Index >= fData.Count()) return;
    fData.SetKey(Index, Text);
    fWin->SetVisible(kwHint, !fData.ReadOnlyWords());
}

void TDlgExtKeysEditor::EditPair(int Index) {
    if (Index < 0 || Index >= fData.Count()) return;
    if (auto s = fWin->InputQuery(PairPromptTitle, u"Enter the new start key", fData.Item(Index).Key))
        fData.SetKey(Index, *s);
    if (auto s = fWin->InputQuery(PairPromptTitle, u"Enter the new stop key", fData.Item(Index).StopKey))
        fData.SetStopKey(Index, *s);
    RefreshItems();
}

// --- files ---

void TDlgExtKeysEditor::LoadFile(TKeysControl Command, const String& FileName) {
    Guarded([&] {
        if (Command == kwLoadText) fData.LoadListText(FileName);
        if (Command == kwLoadIni) fData.LoadIni(FileName);
        if (Command == kwLoadKbn) fData.LoadKbn(FileName);
    });
    RefreshItems();
}

void TDlgExtKeysEditor::SaveFile(TKeysControl Command, const String& FileName) {
    Guarded([&] {
        if (Command == kwSaveText) fData.SaveListText(FileName);
        if (Command == kwSaveIni) fData.SaveIni(FileName);
        if (Command == kwSaveKbn) fData.SaveKbn(FileName);
    });
}

// --- entry points ---

bool EditKeywordList(TKeywordList* List, bool Extended, bool EditWords) {
    TDlgExtKeysEditor Dlg(List, Extended, EditWords);
    return Dlg.Execute();
}

bool EditStartStopList(TStartStopKeyList* List, bool Extended) {
    TDlgExtKeysEditor Dlg(List, Extended);
    return Dlg.Execute();
}

}  // namespace kesto
