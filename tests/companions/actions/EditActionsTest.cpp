// The edit actions drive whichever of two controls and a QLineEdit has the focus: their
// states follow the focused target when the focus moves, and they execute on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include "companions/ksActions.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtInterop.h"

namespace kesto::actionstest {
namespace {

class EditActions : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(700, 300);
        for (int i = 0; i < 2; ++i) {
            M[i] = std::make_unique<TKestoMemo>(nullptr);
            qt::SetParentWidget(M[i].get(), Top.get());
            M[i]->SetBounds(10 + 300 * i, 10, 280, 200);
            M[i]->HandleNeeded();
        }
        Line = new QLineEdit(Top.get());
        Line->setGeometry(10, 230, 200, 30);
        Top->show();
        QApplication::setActiveWindow(Top.get());
        Application->ProcessMessages();
        // The first control: text, a selection and history; the second: read-only.
        M[0]->SetText(u"one");
        M[0]->SetSelStart(3);
        M[0]->SetSelText(u" two");
        M[0]->SetSelStart(4);
        M[0]->SetSelLength(3);
        M[1]->SetText(u"read only");
        M[1]->SetReadOnly(true);
        Line->setText(QStringLiteral("hello"));
        Line->setSelection(0, 2);
        List = std::make_unique<TActionList>(nullptr);
        Cut = new TksEditCut(List.get());
        Copy = new TksEditCopy(List.get());
        Paste = new TksEditPaste(List.get());
        SelectAll = new TksEditSelectAll(List.get());
        Delete = new TksEditDelete(List.get());
        Undo = new TksEditUndo(List.get());
        Redo = new TksEditRedo(List.get());
        for (TBasicAction* A : {Cut, Copy, Paste, SelectAll, Delete, Undo, Redo})
            List->Add(static_cast<TBasicAction*>(A));
        Clipboard()->SetAsText(u"X");
        // The list follows focus changes from now on; the window gave the focus before.
        M[1]->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override {
        List.reset();
        for (auto& m : M) m.reset();
        Top.reset();
    }
    void Focus(int i) {
        if (i < 2)
            M[i]->SetFocus();
        else
            Line->setFocus();
        Application->ProcessMessages();
    }
    // Enabled states in the order cut, copy, paste, select all, delete, undo, redo.
    std::vector<bool> States() {
        return {Cut->Enabled(),    Copy->Enabled(), Paste->Enabled(), SelectAll->Enabled(),
                Delete->Enabled(), Undo->Enabled(), Redo->Enabled()};
    }
    std::unique_ptr<QWidget> Top;
    std::unique_ptr<TKestoMemo> M[2];
    QLineEdit* Line = nullptr;
    std::unique_ptr<TActionList> List;
    TBasicAction *Cut, *Copy, *Paste, *SelectAll, *Delete, *Undo, *Redo;
};

TEST_F(EditActions, CaptionsAndCategories) {
    const std::pair<TBasicAction*, const char16_t*> Want[] = {
        {Cut, u"Cu&t"},       {Copy, u"&Copy"}, {Paste, u"&Paste"}, {SelectAll, u"Select &all"},
        {Delete, u"&Delete"}, {Undo, u"&Undo"}, {Redo, u"&Redo"}};
    for (const auto& [A, Caption] : Want) {
        EXPECT_EQ(A->Caption(), Caption);
        EXPECT_EQ(A->Category(), u"Edit");
    }
}

TEST_F(EditActions, StatesFollowTheFocusedTarget) {
    Focus(0);
    ASSERT_TRUE(M[0]->Focused());
    EXPECT_EQ(States(), (std::vector<bool>{true, true, true, true, true, true, false}));
    Focus(1);
    ASSERT_TRUE(M[1]->Focused());
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false, true, false, false, false}));
    Focus(2);
    ASSERT_TRUE(Line->hasFocus());
    // Redo is never taken by a field that is not a control of ours.
    EXPECT_EQ(States(), (std::vector<bool>{true, true, true, true, true, false, false}));
    // An undo and a new selection change the first control's states when it is focused again.
    M[0]->Undo();
    M[0]->SetSelLength(0);
    Focus(0);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true, true, false, true, true}));
}

TEST_F(EditActions, ExecuteActsOnTheFocusedTargetOnly) {
    Focus(0);
    EXPECT_TRUE(Cut->Execute());
    EXPECT_EQ(M[0]->Text(), u"one ");
    EXPECT_EQ(Clipboard()->AsText(), u"two");
    EXPECT_EQ(M[1]->Text(), u"read only");
    EXPECT_EQ(Line->text(), QStringLiteral("hello"));
    Focus(2);
    List->UpdateActions();
    EXPECT_TRUE(Paste->Execute());
    EXPECT_EQ(Line->text(), QStringLiteral("twollo"));
    EXPECT_TRUE(SelectAll->Execute());
    EXPECT_EQ(Line->selectedText(), QStringLiteral("twollo"));
    EXPECT_EQ(M[0]->Text(), u"one ");
    Focus(0);
    EXPECT_TRUE(Undo->Execute());
    EXPECT_EQ(M[0]->Text(), u"one two");
    List->UpdateActions();
    EXPECT_TRUE(Redo->Execute());
    EXPECT_EQ(M[0]->Text(), u"one ");
}

TEST_F(EditActions, AReadOnlyControlIsNeitherCutNorUndone) {
    Focus(1);
    M[1]->SetReadOnly(false);
    M[1]->SetSelStart(0);
    M[1]->SetSelLength(4);
    M[1]->SetSelText(u"READ");
    M[1]->SetSelLength(4);
    M[1]->SetReadOnly(true);
    List->UpdateActions();
    EXPECT_FALSE(Undo->Enabled());
    EXPECT_FALSE(Undo->Execute());
    M[1]->EditAction()->Undo();
    EXPECT_EQ(M[1]->Text(), u"READ only");
}

}  // namespace
}  // namespace kesto::actionstest
