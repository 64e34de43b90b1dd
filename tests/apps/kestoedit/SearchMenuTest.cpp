// kestoedit's Search menu drives the find dialog on the editor, and a right click on the text
// pops the control's own menu.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "apps/kestoedit/EditorWindow.h"
#include "platform/controls/Application.h"
#include "platform/controls/Menus.h"
#include "platform/qt/QtInterop.h"

namespace kesto::kestoedit::test {
namespace {

// Drives the editor window as a user would, through its menu, its find dialog and mouse events,
// and checks the memo afterwards. MenuAction looks an item up by its exact texts, ampersands
// included, and gives null if there is none. Both tests show the window and process pending
// messages before they act, so that the widgets are in place. The right click test replaces the
// popup chooser for the whole class and must put it back.
QAction* MenuAction(QMainWindow* W, const QString& Menu, const QString& Item) {
    for (QAction* M : W->menuBar()->actions())
        if (M->text() == Menu && M->menu())
            for (QAction* A : M->menu()->actions())
                if (A->text() == Item) return A;
    return nullptr;
}

TEST(SearchMenu, FindThroughTheDialogSelectsTheMatch) {
    Application->Initialize();
    auto W = std::make_unique<TEditorWindow>(false);
    W->show();
    Application->ProcessMessages();
    TKestoMemo* M = W->Memo();
    // The first line and its break take 12 characters, so the two matches for "beta" start at 6
    // and at 12 + 6 = 18.
    M->SetText(u"alpha beta\r\ngamma beta");
    M->SetSelStart(0);
    M->SetFocus();
    Application->ProcessMessages();
    QAction* Find = MenuAction(W.get(), QStringLiteral("&Search"), QStringLiteral("&Find"));
    ASSERT_NE(Find, nullptr);
    ASSERT_NE(MenuAction(W.get(), QStringLiteral("&Search"), QStringLiteral("Find &Next")), nullptr);
    ASSERT_NE(MenuAction(W.get(), QStringLiteral("&Search"), QStringLiteral("&Replace")), nullptr);
    Find->trigger();
    Application->ProcessMessages();
    QDialog* D = nullptr;
    // The dialog is not reachable from the window here, so it is looked for among the
    // application's top-level widgets, by title and only if visible.
    for (QWidget* T : QApplication::topLevelWidgets())
        if (auto* Dlg = qobject_cast<QDialog*>(T);
            Dlg && Dlg->isVisible() && Dlg->windowTitle() == QStringLiteral("Find"))
            D = Dlg;
    ASSERT_NE(D, nullptr);
    D->findChild<QLineEdit*>()->setText(QStringLiteral("beta"));
    QPushButton* Next = nullptr;
    for (QPushButton* B : D->findChildren<QPushButton*>())
        if (B->text() == QStringLiteral("&Find Next")) Next = B;
    ASSERT_NE(Next, nullptr);
    Next->click();
    EXPECT_EQ(M->SelText(), u"beta");
    // SelLength may be negative when the caret stands at the front of the selection; the smaller
    // end is the start of the match either way.
    EXPECT_EQ(std::min(M->SelStart(), M->SelStart() + M->SelLength()), 6);
    // The second search must go on behind the current match, not find it again.
    Next->click();
    EXPECT_EQ(std::min(M->SelStart(), M->SelStart() + M->SelLength()), 18);
    D->hide();
}

TEST(SearchMenu, ARightClickPopsTheControlsMenu) {
    Application->Initialize();
    auto W = std::make_unique<TEditorWindow>(false);
    W->show();
    Application->ProcessMessages();
    TPopupMenu* Shown = nullptr;
    // The chooser is called in place of a user's pick: it records the menu and returns null for no
    // item, so that the test does not wait for input.
    TPopupMenu::SetPopupChooser([&](TPopupMenu* P) -> TMenuItem* {
        Shown = P;
        return nullptr;
    });
    QWidget* Client = qt::ClientWidget(W->Memo());
    const QPoint P(40, 10);
    QMouseEvent Down(QEvent::MouseButtonPress, QPointF(P), QPointF(Client->mapToGlobal(P)), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(Client, &Down);
    // On release the right button is the one that changed but is no longer held, hence NoButton
    // for the state.
    QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(P), QPointF(Client->mapToGlobal(P)), Qt::RightButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Client, &Up);
    Application->ProcessMessages();
    // The chooser refers to the local Shown, so it must not outlive this function.
    TPopupMenu::SetPopupChooser(nullptr);
    EXPECT_EQ(Shown, W->Memo()->InternalPopup());
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
