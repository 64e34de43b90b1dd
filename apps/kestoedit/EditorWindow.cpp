#include "apps/kestoedit/EditorWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/kestoedit/DocumentFile.h"
#include "apps/kestoedit/SourceRules.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtInterop.h"

namespace kesto::kestoedit {

namespace {

QString ToQ(const String& S) { return QString::fromUtf16(S.data(), qsizetype(S.size())); }
String FromQ(const QString& S) { return String(reinterpret_cast<const Char*>(S.utf16()), size_t(S.size())); }

// Paragraphs wait for the deferred formatter (the update window of the store is not
// empty); until it is done, line numbers may still change.
bool FormattingPending(const TKestoMemo* M) {
    const TParagraphsList* L = M->IParList();
    return L->fUpdateStartPar < L->Count() && L->fUpdateStartPar <= L->fUpdateStopPar;
}

}  // namespace

TEditorWindow::TEditorWindow(bool Interactive) : fInteractive(Interactive) {
    auto* Central = new QWidget(this);
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(Central);

    fMemo = new TKestoMemo(nullptr);
    fMemo->SetScrollBars(ssBoth);
    fMemo->SetOptions(fMemo->Options() + TKestoMemoOptions{ksoAutoIndent, ksoAutoLineBreak});
    fMemo->Font()->SetSize(10);
    qt::SetParentWidget(fMemo, Central);
    Layout->addWidget(qt::ControlWidget(fMemo));

    fPosition = new QLabel(this);
    fFormat = new QLabel(this);
    statusBar()->addWidget(fPosition, 1);
    statusBar()->addPermanentWidget(fFormat);
    fStatusTimer = new QTimer(this);
    fStatusTimer->setSingleShot(true);
    fStatusTimer->setInterval(100);
    connect(fStatusTimer, &QTimer::timeout, this, [this] { UpdateStatus(); });

    fMemo->OnSelMove = [this](TObject*) {
        UpdateStatus();
        SyncEditActions();
    };
    fMemo->OnChange = [this](TObject*) {
        UpdateStatus();
        SyncEditActions();
        setWindowModified(fMemo->Modified());
    };

    BuildMenus();
    NewFile();
    resize(1000, 700);
}

TEditorWindow::~TEditorWindow() {
    // The control's window lives inside our widgets: it goes first.
    fMemo->OnSelMove = nullptr;
    fMemo->OnChange = nullptr;
    delete fMemo;
}

void TEditorWindow::BuildMenus() {
    QMenu* File = menuBar()->addMenu(tr("&File"));
    QAction* Open = File->addAction(tr("&Open..."), this, [this] { OpenWithDialog(); });
    Open->setShortcut(QKeySequence::Open);
    QAction* SaveAct = File->addAction(tr("&Save"), this, [this] { Save(); });
    SaveAct->setShortcut(QKeySequence::Save);
    QAction* SaveAsAct = File->addAction(tr("Save &As..."), this, [this] { SaveAs(); });
    SaveAsAct->setShortcut(QKeySequence::SaveAs);
    File->addSeparator();
    QAction* Quit = File->addAction(tr("&Quit"), this, [this] { close(); });
    Quit->setShortcut(QKeySequence::Quit);

    BuildEditMenu();

    QMenu* View = menuBar()->addMenu(tr("&View"));
    fWordWrap = View->addAction(tr("&Word wrap"));
    fWordWrap->setCheckable(true);
    connect(fWordWrap, &QAction::toggled, this, [this](bool On) { SetWordWrap(On); });
    View->addSeparator();
    fAlignments = new QActionGroup(this);
    fAlignments->setExclusive(true);
    const auto AddAlignment = [&](const QString& Text, TAlignment A) {
        QAction* Act = View->addAction(Text);
        Act->setCheckable(true);
        fAlignments->addAction(Act);
        connect(Act, &QAction::triggered, this, [this, A] { SetAlignment(A); });
        return Act;
    };
    fAlignLeft = AddAlignment(tr("Align &left"), taLeftJustify);
    fAlignCenter = AddAlignment(tr("&Centre"), taCenter);
    fAlignRight = AddAlignment(tr("Align &right"), taRightJustify);
    SyncViewActions();
}

void TEditorWindow::BuildEditMenu() {
    QMenu* Edit = menuBar()->addMenu(tr("&Edit"));
    const auto Add = [&](const QString& Text, QKeySequence::StandardKey Key, auto Command) {
        QAction* A = Edit->addAction(Text, this, [this, Command] {
            Command();
            SyncEditActions();
        });
        A->setShortcut(Key);
        return A;
    };
    fUndo = Add(tr("&Undo"), QKeySequence::Undo, [this] {
        fMemo->Undo();
        fMemo->ScrollInView();
    });
    fRedo = Add(tr("&Redo"), QKeySequence::Redo, [this] {
        fMemo->Redo();
        fMemo->ScrollInView();
    });
    Edit->addSeparator();
    fCut = Add(tr("Cu&t"), QKeySequence::Cut, [this] {
        fMemo->CutToClipboard();
        fMemo->ScrollInView();
    });
    fCopy = Add(tr("&Copy"), QKeySequence::Copy, [this] { fMemo->CopyToClipboard(); });
    fPaste = Add(tr("&Paste"), QKeySequence::Paste, [this] {
        fMemo->PasteFromClipboard();
        fMemo->ScrollInView();
    });
    Edit->addSeparator();
    fSelectAll = Add(tr("Select &all"), QKeySequence::SelectAll, [this] { fMemo->SelectAll(); });
    connect(Edit, &QMenu::aboutToShow, this, [this] { SyncEditActions(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { SyncEditActions(); });
    SyncEditActions();
}

void TEditorWindow::SyncEditActions() {
    if (!fUndo) return;
    const bool Changeable = !fMemo->ReadOnly() && !fMemo->DisplayOnly();
    const bool Selected = fMemo->SelLength() != 0;
    fUndo->setEnabled(Changeable && fMemo->CanUndo());
    fRedo->setEnabled(Changeable && fMemo->CanRedo());
    fCut->setEnabled(Changeable && Selected);
    fCopy->setEnabled(Selected && !fMemo->DisplayOnly());
    fPaste->setEnabled(Changeable && Clipboard()->HasFormat(CF_UNICODETEXT));
    fSelectAll->setEnabled(fMemo->CharCount() > 0);
}

void TEditorWindow::SyncViewActions() {
    const QSignalBlocker Block(fWordWrap);
    fWordWrap->setChecked(fMemo->WordWrap());
    switch (fMemo->Alignment()) {
        case taLeftJustify: fAlignLeft->setChecked(true); break;
        case taCenter: fAlignCenter->setChecked(true); break;
        case taRightJustify: fAlignRight->setChecked(true); break;
    }
}

void TEditorWindow::SetWordWrap(bool Value) {
    fMemo->SetWordWrap(Value);
    SyncViewActions();
    UpdateStatus();
}

void TEditorWindow::SetAlignment(TAlignment Value) {
    fMemo->SetAlignment(Value);
    SyncViewActions();
    UpdateStatus();
}

void TEditorWindow::PrepareFor(const QString& FileName) {
    if (IsSourceFileName(FromQ(FileName))) {
        fMemo->Font()->SetName(u"DejaVu Sans Mono");
        fMemo->SetTabStops(4);
        ApplySourceRules(fMemo);
    } else {
        fMemo->Font()->SetName(u"Arial");
        fMemo->SetTabStops(8);
        ClearSourceRules(fMemo);
    }
}

void TEditorWindow::NewFile() {
    fFileName.clear();
    fTruncated = false;
    PrepareFor(QString());
    NewDocument(fMemo);
    UpdateTitle();
    UpdateStatus();
    SyncEditActions();
}

bool TEditorWindow::OpenFile(const QString& FileName) {
    const QString Path = QFileInfo(FileName).absoluteFilePath();
    if (!QFileInfo::exists(Path)) {
        NewFile();
        fFileName = Path;
        PrepareFor(Path);
        UpdateTitle();
        return true;
    }
    // A file that cannot be opened leaves the text shown as it is.
    try {
        CheckReadable(FromQ(Path));
    } catch (const std::exception& E) {
        if (!fInteractive) throw;
        ReportError(tr("Cannot open %1").arg(Path), E);
        return false;
    }
    // The old text goes first, so that the rule set is not laid over it for nothing.
    fMemo->Clear();
    PrepareFor(Path);
    try {
        LoadDocument(fMemo, FromQ(Path));
    } catch (const std::exception& E) {
        // Read only in part: nothing of it is kept under the file's name.
        NewFile();
        if (!fInteractive) throw;
        ReportError(tr("Cannot read %1").arg(Path), E);
        return false;
    }
    fFileName = Path;
    fTruncated = fMemo->LoadStoppedAtNull();
    UpdateTitle();
    UpdateStatus();
    SyncEditActions();
    if (fTruncated && fInteractive)
        QMessageBox::warning(this, tr("kestoedit"),
                             tr("%1 holds a NUL character: only the text before it was read, and saving "
                                "would shorten the file.")
                                 .arg(Path));
    return true;
}

bool TEditorWindow::OpenWithDialog() {
    if (!ConfirmDiscard()) return false;
    const QString Dir = fFileName.isEmpty() ? QString() : QFileInfo(fFileName).absolutePath();
    const QString Name = QFileDialog::getOpenFileName(this, tr("Open"), Dir);
    if (Name.isEmpty()) return false;
    return OpenFile(Name);
}

bool TEditorWindow::Save() {
    if (fFileName.isEmpty()) return SaveAs();
    // Without anyone to ask, a file is never replaced by the part of it before a NUL.
    if (fTruncated && !fInteractive)
        throw EInvalidOperation(FormatMsg(u"%s holds a NUL character: only the text before it was read",
                                          {FromQ(fFileName)}));
    if (fTruncated && fInteractive &&
        QMessageBox::question(this, tr("kestoedit"),
                              tr("Only the text before the NUL character of %1 was read. Replace the file "
                                 "with this shorter text?")
                                  .arg(fFileName)) != QMessageBox::Yes)
        return false;
    return SaveTo(fFileName);
}

bool TEditorWindow::SaveAs() {
    const QString Name = QFileDialog::getSaveFileName(this, tr("Save As"), fFileName);
    if (Name.isEmpty()) return false;
    return SaveTo(Name);
}

bool TEditorWindow::SaveTo(const QString& FileName) {
    const QString Path = QFileInfo(FileName).absoluteFilePath();
    try {
        SaveDocument(fMemo, FromQ(Path));
    } catch (const std::exception& E) {
        if (!fInteractive) throw;
        ReportError(tr("Cannot save %1").arg(Path), E);
        return false;
    }
    const bool KindChanged = IsSourceFileName(FromQ(Path)) != IsSourceFileName(FromQ(fFileName));
    fFileName = Path;
    fTruncated = false;
    if (KindChanged) PrepareFor(Path);
    UpdateTitle();
    UpdateStatus();
    return true;
}

bool TEditorWindow::ConfirmDiscard() {
    if (!fInteractive || !fMemo->Modified()) return true;
    const QString Name = fFileName.isEmpty() ? tr("The new text") : QFileInfo(fFileName).fileName();
    const auto Answer =
        QMessageBox::question(this, tr("kestoedit"), tr("%1 has changed. Save the changes?").arg(Name),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (Answer == QMessageBox::Save) return Save();
    return Answer == QMessageBox::Discard;
}

void TEditorWindow::closeEvent(QCloseEvent* Event) {
    if (ConfirmDiscard()) {
        Event->accept();
        Application->Terminate();
    } else {
        Event->ignore();
    }
}

void TEditorWindow::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    // After the control has had its own resize and laid out its visible lines.
    QMetaObject::invokeMethod(this, [this] { UpdateStatus(); }, Qt::QueuedConnection);
}

void TEditorWindow::ReportError(const QString& What, const std::exception& E) {
    QMessageBox::critical(this, tr("kestoedit"), What + QStringLiteral("\n\n") + QString::fromUtf8(E.what()));
}

QString TEditorWindow::PositionText() const {
    return tr("Paragraph %1, line %2, column %3")
        .arg(fMemo->SelPar() + 1)
        .arg(fMemo->SelLine() + 1)
        .arg(fMemo->SelCol() + 1);
}

QString TEditorWindow::StatusLine() const { return fPosition->text() + QStringLiteral(" | ") + fFormat->text(); }

bool TEditorWindow::StatusPending() const { return fStatusTimer->isActive(); }

void TEditorWindow::UpdateStatus() {
    fPosition->setText(PositionText());
    fFormat->setText(ToQ(FormatDescription(fMemo)));
    if (FormattingPending(fMemo)) {
        fStatusTimer->start();
    } else {
        fStatusTimer->stop();
    }
}

void TEditorWindow::UpdateTitle() {
    const QString Name = fFileName.isEmpty() ? tr("Untitled") : QFileInfo(fFileName).fileName();
    setWindowTitle(Name + QStringLiteral("[*] - kestoedit"));
    setWindowModified(fMemo->Modified());
}

QImage TEditorWindow::Render(int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    Application->ProcessMessages();
    while (FormattingPending(fMemo) && Clock.elapsed() < TimeoutMs) {
        Application->ProcessMessages();
        QThread::msleep(2);
    }
    Application->ProcessMessages();
    UpdateStatus();
    return grab().toImage();
}

}  // namespace kesto::kestoedit
