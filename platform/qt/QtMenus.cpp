// Showing a TPopupMenu as a QMenu.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "platform/controls/Application.h"
#include "platform/controls/Menus.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// Set while Popup is inside exec, so that the static methods can reach the open menu. The QPointer
// turns null by itself if the menu is destroyed first.
QPointer<QMenu> gActiveMenu;
TPopupMenu::TPopupChooser gChooser;

// Builds the visible items into Menu; a chosen item is recorded in Chosen.
void Fill(QMenu* Menu, TMenuItem* Items, TMenuItem*& Chosen) {
    QActionGroup* Radio = nullptr;
    for (int32_t i = 0; i < Items->Count(); ++i) {
        TMenuItem* I = Items->Items(i);
        if (!I->Visible()) continue;
        if (I->IsLine()) {
            Menu->addSeparator();
            Radio = nullptr;
            continue;
        }
        // The shortcut is shown after a tab; it is not registered with Qt, since the
        // control's window runs menu shortcuts itself.
        QString Text = ToQString(I->Caption());
        const String SC = ShortCutToText(I->ShortCut());
        if (!SC.empty()) Text += QLatin1Char('\t') + ToQString(SC);
        if (I->Count() > 0) {
            QMenu* Sub = Menu->addMenu(Text);
            Sub->setEnabled(I->Enabled());
            // Chosen goes down by reference, so a pick at any depth lands in the one variable of
            // Popup.
            Fill(Sub, I, Chosen);
            continue;
        }
        QAction* A = Menu->addAction(Text);
        A->setEnabled(I->Enabled());
        if (I->Checked() || I->RadioItem()) {
            A->setCheckable(true);
            A->setChecked(I->Checked());
            if (I->RadioItem()) {
                // Radio items between two separators share one exclusive group. With R1, R2, a
                // line and R3, checking R3 leaves R1 as it was.
                if (!Radio) Radio = new QActionGroup(Menu);
                Radio->addAction(A);
            }
        }
        if (I->Default()) Menu->setDefaultAction(A);
        QObject::connect(A, &QAction::triggered, Menu, [&Chosen, I] { Chosen = I; });
    }
}

}  // namespace

void TPopupMenu::Popup(int32_t X, int32_t Y) {
    Application->Initialize();
    fPopupPoint = TPoint{X, Y};
    // DoPopup runs before the items are read, so changes it makes to them still show.
    DoPopup(this);
    TMenuItem* Chosen = nullptr;
    // An installed chooser replaces the Qt menu; OnClose still runs before the click.
    if (gChooser) {
        Chosen = gChooser(this);
        if (OnClose) OnClose(this);
        if (Chosen && Chosen->Visible()) Chosen->Click();
        return;
    }
    QMenu Menu;
    Fill(&Menu, fItems.get(), Chosen);
    if (Menu.actions().isEmpty()) return;
    QPoint At(X, Y);
    // X marks the right edge or the centre here: with X 300 and a width of 120 the menu starts at
    // 180 or 240.
    if (fAlignment == paRight)
        At.rx() -= Menu.sizeHint().width();
    else if (fAlignment == paCenter)
        At.rx() -= Menu.sizeHint().width() / 2;
    gActiveMenu = &Menu;
    const QString Platform = QGuiApplication::platformName();
    // Nobody can dismiss a menu on these platforms, so exec would block; the timer closes it on
    // the first turn of its event loop.
    if (Platform == QLatin1String("offscreen") || Platform == QLatin1String("minimal"))
        QTimer::singleShot(0, &Menu, [&Menu] { Menu.close(); });
    Menu.exec(At);
    gActiveMenu = nullptr;
    if (OnClose) OnClose(this);
    // As on the platform, the item's command runs once the menu has gone.
    if (Chosen) Chosen->Click();
}

void TPopupMenu::SetPopupChooser(TPopupChooser Chooser) { gChooser = std::move(Chooser); }

void TPopupMenu::CloseActivePopup() {
    // Closing ends exec in Popup, which then goes on to OnClose.
    if (gActiveMenu) gActiveMenu->close();
}

bool TPopupMenu::PopupShowing() { return !gActiveMenu.isNull(); }

}  // namespace kesto
