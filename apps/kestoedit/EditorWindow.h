// kestoedit's main window: one TKestoMemo on one file, with the File, Edit and View menus
// and a status line that follows the caret.
#pragma once

#include <QMainWindow>
#include <QKeySequence>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <memory>

#include "apps/kestoedit/DocumentFile.h"
#include "apps/kestoedit/FoldingFiles.h"
#include "apps/kestoedit/LinkFiles.h"
#include "apps/kestoedit/LanguageFiles.h"
#include "companions/KestoGutter.h"
#include "companions/ksActions.h"
#include "highlighters/CPPHilit.h"
#include "memo/KestoMemo.h"
#include "print/ksprint.h"

class QAction;
class QActionGroup;
class QMenu;
class QLabel;
class QTimer;
class QImage;

namespace kesto::kestoedit {

// A question the window puts to the user before it does something that cannot be taken back.
struct TQuestion {
    QString Text;
    QMessageBox::StandardButtons Buttons;
    // The answer Enter gives: never the one that loses data.
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    // Captions for the buttons whose standard text would not say what they do.
    std::vector<std::pair<QMessageBox::StandardButton, QString>> Captions;
    // Raised as EInvalidOperation when nobody can be asked.
    QString Unanswered;
};
// Answers a question with one of its buttons.
using TAsker = std::function<QMessageBox::StandardButton(const TQuestion& Question)>;

// The tab width of a text that does not state its own.
inline constexpr int32_t DefaultTabWidth = 8;

class TEditorWindow : public QMainWindow {
public:
    // Interactive: failures are shown in message boxes. Otherwise (rendering to a file)
    // they are raised to the caller, and a question that would have to be asked raises
    // EInvalidOperation unless an asker answers it.
    explicit TEditorWindow(bool Interactive);
    ~TEditorWindow() override;

    TKestoMemo* Memo() const { return fMemo; }
    TKestoGutter* Gutter() const { return fGutter; }
    const QString& FileName() const { return fFileName; }

    // Opens FileName; a name that does not exist yet starts an empty text to be saved
    // under it. False when the file could not be read (interactive only; otherwise the
    // error is raised): a file that cannot be opened leaves the text as it was, one that
    // fails while being read leaves an empty untitled text.
    bool OpenFile(const QString& FileName);
    // An empty untitled text, without asking.
    void NewFile();
    // File > New: asks first whether to save a modified text; false when cancelled.
    bool NewWithConfirm();
    // Asks for a file and opens it; false when cancelled or the file could not be read.
    bool OpenWithDialog();
    // Without a file name: SaveAs. A text cut at a NUL character when it was read replaces
    // its file only when the user confirms. Before any save, a text that the file's 8-bit
    // code page cannot hold is saved as UTF-8 only when the user agrees, and a file read
    // with mixed line breaks keeps them or takes the text's one break, as the user says.
    bool Save();
    bool SaveAs();

    // Questions go to Asker instead of a message box (or, when not interactive, instead of
    // raising); an empty one restores the default.
    void SetAsker(TAsker Asker) { fAsker = std::move(Asker); }

    void SetWordWrap(bool Value);
    void SetAlignment(TAlignment Value);
    // Highlighting of source files (View > Highlighting); other files are never highlighted.
    void SetHighlighting(bool Value);
    bool Highlighting() const { return fHighlighting; }
    TCPPHighlighter* CPPHighlighter() const { return fCPPHighlighter.get(); }
    TURLHighlighter* URLHighlighter() const { return fURLHighlighter.get(); }
    TEmailHighlighter* MailHighlighter() const { return fMailHighlighter.get(); }

    // Folding of C-like sources (View > Fold all, Unfold all, and the collapse column).
    // Folding needs one line per paragraph: without word wrap, aligned left.
    bool CanFold() const;
    void FoldAll();
    void UnfoldAll();
    const TSourceFolding& Folding() const { return *fFolding; }

    // Prints the text (Selection: only the selected text) with line numbers and a header
    // naming the file and the page to the PDF file FileName. False when it failed
    // (interactive only; otherwise the error is raised).
    bool PrintToPdf(const QString& FileName, bool Selection = false);
    // File > Export as PDF: asks for a file, then PrintToPdf; false when cancelled.
    bool ExportPdfWithDialog();
    // File > Print: to the system printer when one is installed, else (no printer to
    // print on) to a PDF file the user chooses.
    bool PrintWithDialog();
    // File > Print preview: the printer component's preview window, modal.
    void PrintPreview();
    TKestoMemoPrinter* MemoPrinter() const { return fPrinter.get(); }
    const TLanguageHighlighters& Languages() const { return fLanguages; }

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
    void AddGutter();
    void UpdateStatus();
    void UpdateTitle();
    void SyncViewActions();
    void BuildToolsMenu();
    // The Edit and Search menus: the library's edit and search actions, in one action list
    // (apps/kestoedit/ActionMenus.cpp).
    void BuildEditMenu();
    void BuildSearchMenu();
    QAction* AddActionItem(QMenu* Menu, TBasicAction* Action, QKeySequence Key);
    std::unique_ptr<TActionList> fActions;
    std::vector<std::pair<QAction*, TBasicAction*>> fActionItems;
    // The items of the Edit and Search menus are enabled only when their actions can act
    // on the focused target.
    void SyncEditActions();
    // Asks whether to save a modified text; false when the user cancels.
    bool ConfirmDiscard();
    bool SaveTo(const QString& FileName);
    QMessageBox::StandardButton Ask(const TQuestion& Question);
    bool ConfirmShorterText();
    // False when the user keeps the code page (the save is cancelled); else Use is an
    // encoding that can write the whole text: the file's, or UTF-8 if the user chose it.
    bool ChooseWritableEncoding(const QString& FileName, TEncoding*& Use);
    // False when cancelled; Keep tells whether the file's mixed breaks are kept.
    bool ChooseLineBreaks(const QString& FileName, bool& Keep);
    // Rule set, font and tab width for the kind of file about to be shown.
    void PrepareFor(const QString& FileName);
    // The tab width a modeline of the text states, if any.
    void ApplyStatedTabWidth();
    void ReportError(const QString& What, const std::exception& E);

    // Header, numbers and job title for the text being printed.
    void PreparePrinter(bool Selection);
    bool PrintJob(const QString& PdfFileName, bool Selection);

    bool fInteractive;
    // Declared before the control, so that it outlives it.
    std::unique_ptr<TCPPHighlighter> fCPPHighlighter;
    std::unique_ptr<TURLHighlighter> fURLHighlighter;
    std::unique_ptr<TEmailHighlighter> fMailHighlighter;
    std::unique_ptr<TSourceFolding> fFolding;
    TLanguageHighlighters fLanguages;
    TSourceLanguage fLanguage = TSourceLanguage::None;
    bool fSource = false;
    bool fMail = false;
    // The highlighter the current file and settings call for (null: none).
    TKestoHighlighter* ChosenHighlighter() const;
    bool fHighlighting = true;
    // The frame holds the gutter at its left and the control filling the rest.
    TCustomControl* fFrame = nullptr;
    TKestoMemo* fMemo = nullptr;
    TKestoGutter* fGutter = nullptr;
    QAction* fLineNumbers = nullptr;
    std::unique_ptr<TKestoMemoPrinter> fPrinter;
    QString fFileName;
    // The last load stopped at a NUL character: saving would shorten the file.
    bool fTruncated = false;
    // The file's paragraphs and breaks when they were mixed (else empty), and whether the
    // user chose to keep them.
    TFileBreaks fBreaks;
    bool fKeepBreaks = false;
    TAsker fAsker;
    QLabel* fPosition = nullptr;
    QLabel* fFormat = nullptr;
    QTimer* fStatusTimer = nullptr;
    QAction* fWordWrap = nullptr;
    QActionGroup* fAlignments = nullptr;
    QAction* fAlignLeft = nullptr;
    QAction* fAlignCenter = nullptr;
    QAction* fAlignRight = nullptr;
    QAction* fHighlightAct = nullptr;
    QAction* fFoldAll = nullptr;
    QAction* fUnfoldAll = nullptr;
    void BuildFoldActions(QMenu* View);
    void SyncFoldActions();
    // The collapse column's margin and the fold commands for the current file and settings.
    void SyncFolding();
    // The current file's blocks fold: a C-like source shown with its highlighting.
    bool FoldsBlocks() const;
};

}  // namespace kesto::kestoedit
