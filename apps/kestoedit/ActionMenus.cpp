// kestoedit's Edit and Search menus: the library's edit and search actions, which act on
// whichever target has the focus (the editor, or a Qt text field), each item enabled as its
// action is for that target.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "apps/kestoedit/EditorWindow.h"

namespace kesto::kestoedit {

QAction* TEditorWindow::AddActionItem(QMenu* Menu, TBasicAction* Action, QKeySequence Key) {
    // Captions are taken as they are: Qt reads the same '&' accelerators.
    QAction* Item = Menu->addAction(QString::fromStdU16String(Action->Caption()));
    Item->setShortcut(Key);
    connect(Item, &QAction::triggered, this, [this, Action] {
        // The focus may have moved since the states were last brought up to date.
        Action->Update();
        Action->Execute();
        SyncEditActions();
    });
    fActionItems.emplace_back(Item, Action);
    return Item;
}

void TEditorWindow::BuildEditMenu() {
    // The list follows every focus change; before a menu shows it is brought up to date too.
    fActions = std::make_unique<TActionList>(nullptr);
    fActions->OnUpdate = [this](TObject*) {
        for (const auto& [Item, Action] : fActionItems) Item->setEnabled(Action->Enabled());
    };
    const auto Make = [this](auto* Action) {
        fActions->Add(Action);
        return Action;
    };
    QMenu* Edit = menuBar()->addMenu(tr("&Edit"));
    AddActionItem(Edit, Make(new TksEditUndo(fActions.get())), QKeySequence::Undo);
    AddActionItem(Edit, Make(new TksEditRedo(fActions.get())), QKeySequence::Redo);
    Edit->addSeparator();
    AddActionItem(Edit, Make(new TksEditCut(fActions.get())), QKeySequence::Cut);
    AddActionItem(Edit, Make(new TksEditCopy(fActions.get())), QKeySequence::Copy);
    AddActionItem(Edit, Make(new TksEditPaste(fActions.get())), QKeySequence::Paste);
    Edit->addSeparator();
    AddActionItem(Edit, Make(new TksEditSelectAll(fActions.get())), QKeySequence::SelectAll);
    connect(Edit, &QMenu::aboutToShow, this, [this] { SyncEditActions(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { SyncEditActions(); });
}

void TEditorWindow::BuildSearchMenu() {
    auto* Find = new TksSearchFind(fActions.get());
    auto* FindNext = new TksSearchFindNext(fActions.get());
    FindNext->SetSearchFind(Find);
    auto* Replace = new TksSearchReplace(fActions.get());
    QMenu* Search = menuBar()->addMenu(tr("&Search"));
    for (TBasicAction* A :
         {static_cast<TBasicAction*>(Find), static_cast<TBasicAction*>(FindNext), static_cast<TBasicAction*>(Replace)})
        fActions->Add(A);
    AddActionItem(Search, Find, QKeySequence::Find);
    AddActionItem(Search, FindNext, QKeySequence::FindNext);
    AddActionItem(Search, Replace, QKeySequence::Replace);
    connect(Search, &QMenu::aboutToShow, this, [this] { SyncEditActions(); });
    SyncEditActions();
}

void TEditorWindow::SyncEditActions() {
    if (fActions) fActions->UpdateActions();
}

}  // namespace kesto::kestoedit
