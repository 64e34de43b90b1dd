// kestoedit's main window: one TKestoMemo on one file, with the File, Edit and View menus
// and a status line that follows the caret.
#pragma once

#include <QMainWindow>
#include <QString>

#include "memo/KestoMemo.h"

class QAction;
class QActionGroup;
class QLabel;
class QTimer;
class QImage;

namespace kesto::kestoedit {

class TEditorWindow : public QMainWindow {
public:
    // Interactive: failures are shown in message boxes. Otherwise (rendering to a file)
    // they are raised to the caller and nothing asks questions.
    explicit TEditorWindow(bool Interactive);
    ~TEditorWindow() override;

    TKestoMemo* Memo() const { return fMemo; }
    const QString& FileName() const { return fFileName; }

    // Opens FileName; a name that does not exist yet starts an empty text to be saved
    // under it. False when the file could not be read (interactive only; otherwise the
    // error is raised): a file that cannot be opened leaves the text as it was, one that
    // fails while being read leaves an empty untitled text.
    bool OpenFile(const QString& FileName);
    void NewFile();
    // Asks for a file and opens it; false when cancelled or the file could not be read.
    bool OpenWithDialog();
    // Without a file name: SaveAs. A text cut at a NUL character when it was read replaces
    // its file only when the user confirms (otherwise EInvalidOperation is raised).
    bool Save();
    bool SaveAs();

    void SetWordWrap(bool Value);
    void SetAlignment(TAlignment Value);

    // Waits (running the event loop) until the text is formatted in the background, at
    // most TimeoutMs, then renders the whole window.
    QImage Render(int TimeoutMs);

    // The status line's text for the caret: "Paragraph p, line l, column c", counted from 1.
    QString PositionText() const;
    // What the status line shows now: the caret's place, then the file's format.
    QString StatusLine() const;
    // The status line waits for the background formatting to finish, which may still move
    // the caret to another line; then it is shown again.
    bool StatusPending() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    // A new width wraps the text anew, which may move the caret to another line.
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildMenus();
    void UpdateStatus();
    void UpdateTitle();
    void SyncViewActions();
    void BuildEditMenu();
    // The Edit commands are enabled only when they can act.
    void SyncEditActions();
    // Asks whether to save a modified text; false when the user cancels.
    bool ConfirmDiscard();
    bool SaveTo(const QString& FileName);
    // Rule set, font and tab width for the kind of file about to be shown.
    void PrepareFor(const QString& FileName);
    void ReportError(const QString& What, const std::exception& E);

    bool fInteractive;
    TKestoMemo* fMemo = nullptr;
    QString fFileName;
    // The last load stopped at a NUL character: saving would shorten the file.
    bool fTruncated = false;
    QLabel* fPosition = nullptr;
    QLabel* fFormat = nullptr;
    QTimer* fStatusTimer = nullptr;
    QAction* fUndo = nullptr;
    QAction* fRedo = nullptr;
    QAction* fCut = nullptr;
    QAction* fCopy = nullptr;
    QAction* fPaste = nullptr;
    QAction* fSelectAll = nullptr;
    QAction* fWordWrap = nullptr;
    QActionGroup* fAlignments = nullptr;
    QAction* fAlignLeft = nullptr;
    QAction* fAlignCenter = nullptr;
    QAction* fAlignRight = nullptr;
};

}  // namespace kesto::kestoedit
