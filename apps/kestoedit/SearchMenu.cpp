// kestoedit's Search menu: the library's search actions, kept up to date when the menu opens.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "apps/kestoedit/EditorWindow.h"

namespace kesto::kestoedit {

void TEditorWindow::BuildSearchMenu() {
    fFindAction = std::make_unique<TksSearchFind>(nullptr);
    fFindNextAction = std::make_unique<TksSearchFindNext>(nullptr);
    fFindNextAction->SetSearchFind(fFindAction.get());
    fReplaceAction = std::make_unique<TksSearchReplace>(nullptr);

    QMenu* Search = menuBar()->addMenu(tr("&Search"));
    // Captions drop nothing: Qt reads the same '&' accelerators.
    const auto Add = [&](TBasicAction* Action, QKeySequence Key) {
        QAction* A = Search->addAction(QString::fromStdU16String(Action->Caption()));
        A->setShortcut(Key);
        connect(A, &QAction::triggered, this, [Action] {
            Action->Update();
            Action->Execute();
        });
        connect(Search, &QMenu::aboutToShow, A, [A, Action] {
            Action->Update();
            A->setEnabled(Action->Enabled());
        });
    };
    Add(fFindAction.get(), QKeySequence::Find);
    Add(fFindNextAction.get(), QKeySequence::FindNext);
    Add(fReplaceAction.get(), QKeySequence::Replace);
}

}  // namespace kesto::kestoedit
