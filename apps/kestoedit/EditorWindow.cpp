#include "apps/kestoedit/EditorWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/kestoedit/DocumentFile.h"
#include "apps/kestoedit/SourceFiles.h"
#include "dialogs/KestoKeys.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtInterop.h"

namespace kesto::kestoedit {

namespace {

QString ToQ(const String& S) { return QString::fromUtf16(S.data(), qsizetype(S.size())); }
// The length is passed along in both directions, so a NUL inside the text does not cut the
// converted string short.
String FromQ(const QString& S) { return String(reinterpret_cast<const Char*>(S.utf16()), size_t(S.size())); }

// Paragraphs wait for the deferred formatter (the update window of the store is not
// empty); until it is done, line numbers may still change.
bool FormattingPending(const TKestoMemo* M) {
    // Both ends of the window are inclusive: 40 to 40 is one paragraph still waiting, 41 to 40 is
    // empty. A start at or past Count() has no paragraph left to format either.
    const TParagraphsList* L = M->IParList();
    return L->fUpdateStartPar < L->Count() && L->fUpdateStartPar <= L->fUpdateStopPar;
}

}  // namespace

TEditorWindow::TEditorWindow(bool Interactive) : fInteractive(Interactive) {
    auto* Central = new QWidget(this);
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(Central);

    fFrame = new TCustomControl(nullptr);
    fFrame->SetColor(clWindow);
    qt::SetParentWidget(fFrame, Central);
    Layout->addWidget(qt::ControlWidget(fFrame));
    fURLHighlighter = std::make_unique<TURLHighlighter>(nullptr);
    ConfigureLinks(fURLHighlighter.get());
    fCPPHighlighter = std::make_unique<TCPPHighlighter>(nullptr);
    ApplyEditorStyles(fCPPHighlighter.get());
    fFolding = std::make_unique<TSourceFolding>();
    fFolding->Attach(fCPPHighlighter.get(), fURLHighlighter.get());
    fMailHighlighter = std::make_unique<TEmailHighlighter>(nullptr);
    ConfigureMail(fMailHighlighter.get(), fURLHighlighter.get());
    fMemo = new TKestoMemo(nullptr);
    fMemo->SetParent(fFrame);
    fMemo->SetAlign(alClient);
    fMemo->SetScrollBars(ssBoth);
    // Selection colours rather than inversion, which turns coloured text into odd hues.
    fMemo->SetOptions(fMemo->Options() +
                      TKestoMemoOptions{ksoAutoIndent, ksoAutoLineBreak, ksoWindowsSelColors});
    fMemo->Font()->SetSize(10);
    fMemo->SetCollapseHandler(fFolding->Handler());
    AddGutter();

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
    // The control's window lives inside our widgets: it goes first, after what refers to it.
    fActions.reset();
    fMemo->OnSelMove = nullptr;
    fMemo->OnChange = nullptr;
    fPrinter.reset();
    fMemo->SetHighlighter(nullptr);
    fMemo->SetCollapseHandler(nullptr);
    fFolding->Detach(fCPPHighlighter.get());
    fMailHighlighter->SetSubHighlighter(nullptr);
    delete fGutter;
    delete fMemo;
    delete fFrame;
}

// Line numbers in the gutter's own fixed-pitch font, as wide as the numbers need.
void TEditorWindow::AddGutter() {
    fGutter = new TKestoGutter(nullptr);
    fGutter->SetParent(fFrame);
    fGutter->SetAlign(alLeft);
    fGutter->SetParentFont(false);
    fGutter->Font()->SetName(u"DejaVu Sans Mono");
    fGutter->Font()->SetSize(9);
    fGutter->Font()->SetColor(clGrayText);
    fGutter->SetAlignment(taRightJustify);
    fGutter->SetAutoWidth(true);
    fGutter->SetKestoMemo(fMemo);
}

void TEditorWindow::BuildMenus() {
    QMenu* File = menuBar()->addMenu(tr("&File"));
    QAction* New = File->addAction(tr("&New"), this, [this] { NewWithConfirm(); });
    New->setShortcut(QKeySequence::New);
    QAction* Open = File->addAction(tr("&Open..."), this, [this] { OpenWithDialog(); });
    Open->setShortcut(QKeySequence::Open);
    QAction* SaveAct = File->addAction(tr("&Save"), this, [this] { Save(); });
    SaveAct->setShortcut(QKeySequence::Save);
    QAction* SaveAsAct = File->addAction(tr("Save &As..."), this, [this] { SaveAs(); });
    // Spelled out: the standard Save As key is empty on some desktops.
    SaveAsAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    File->addSeparator();
    QAction* PrintAct = File->addAction(tr("&Print..."), this, [this] { PrintWithDialog(); });
    PrintAct->setShortcut(QKeySequence::Print);
    File->addAction(tr("Print pre&view..."), this, [this] { PrintPreview(); });
    File->addAction(tr("&Export as PDF..."), this, [this] { ExportPdfWithDialog(); });
    File->addSeparator();
    QAction* Quit = File->addAction(tr("&Quit"), this, [this] { close(); });
    Quit->setShortcut(QKeySequence::Quit);

    BuildEditMenu();
    BuildSearchMenu();

    QMenu* View = menuBar()->addMenu(tr("&View"));
    fLineNumbers = View->addAction(tr("&Line numbers"));
    fLineNumbers->setCheckable(true);
    fLineNumbers->setChecked(true);
    connect(fLineNumbers, &QAction::toggled, this, [this](bool On) { fGutter->SetVisible(On); });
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
    View->addSeparator();
    fHighlightAct = View->addAction(tr("&Highlighting"));
    fHighlightAct->setCheckable(true);
    fHighlightAct->setChecked(fHighlighting);
    connect(fHighlightAct, &QAction::toggled, this, [this](bool On) { SetHighlighting(On); });
    BuildFoldActions(View);
    SyncViewActions();
    BuildToolsMenu();
}

// The keywords editor on the C++ highlighter's own lists; a rewritten list is laid over
// the text again at once.
void TEditorWindow::BuildToolsMenu() {
    QMenu* Tools = menuBar()->addMenu(tr("&Tools"));
    const auto Reapply = [this] {
        AttachHighlighter(fMemo, nullptr);
        AttachHighlighter(fMemo, fSource && fHighlighting ? fCPPHighlighter.get() : nullptr);
    };
    Tools->addAction(tr("&Keywords..."), this, [this, Reapply] {
        if (EditKeywordList(fCPPHighlighter->Keywords(), true, true)) Reapply();
    });
    Tools->addAction(tr("&Start-stop keys..."), this, [this, Reapply] {
        if (EditStartStopList(fCPPHighlighter->StartStopKeys(), true)) Reapply();
    });
}

void TEditorWindow::SetHighlighting(bool Value) {
    fHighlighting = Value;
    if (fHighlightAct->isChecked() != Value) fHighlightAct->setChecked(Value);
    AttachHighlighter(fMemo, ChosenHighlighter());
    SyncFolding();
}

TKestoHighlighter* TEditorWindow::ChosenHighlighter() const {
    if (!fHighlighting) return nullptr;
    if (fSource) return fLanguages.For(fLanguage, fCPPHighlighter.get());
    if (fMail) return fMailHighlighter.get();
    return fURLHighlighter.get();
}

void TEditorWindow::SyncViewActions() {
    const QSignalBlocker Block(fWordWrap);
    fWordWrap->setChecked(fMemo->WordWrap());
    switch (fMemo->Alignment()) {
        case taLeftJustify: fAlignLeft->setChecked(true); break;
        case taCenter: fAlignCenter->setChecked(true); break;
        case taRightJustify: fAlignRight->setChecked(true); break;
    }
    SyncFoldActions();
}

void TEditorWindow::BuildFoldActions(QMenu* View) {
    View->addSeparator();
    fFoldAll = View->addAction(tr("&Fold all"), this, [this] { FoldAll(); });
    fUnfoldAll = View->addAction(tr("&Unfold all"), this, [this] { UnfoldAll(); });
    connect(View, &QMenu::aboutToShow, this, [this] { SyncFoldActions(); });
}

void TEditorWindow::SyncFoldActions() {
    if (!fFoldAll) return;
    const bool Cpp = FoldsBlocks();
    fFoldAll->setEnabled(Cpp && CanFold());
    fFoldAll->setToolTip(CanFold() ? QString() : tr("Folding needs word wrap off and the text aligned left"));
    fUnfoldAll->setEnabled(Cpp);
}

bool TEditorWindow::FoldsBlocks() const { return fLanguage == TSourceLanguage::Cpp && fHighlighting; }

bool TEditorWindow::CanFold() const { return !fMemo->WordWrap() && fMemo->Alignment() == taLeftJustify; }

void TEditorWindow::FoldAll() {
    if (!CanFold()) return;
    fMemo->CollapseAll(true, false, true);
    UpdateStatus();
}

void TEditorWindow::UnfoldAll() {
    fMemo->ExpandAll(true, false, true);
    fMemo->ScrollInView();
    UpdateStatus();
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
    // Every kind of text file: columns and indentation line up only in a fixed pitch.
    fMemo->Font()->SetName(u"DejaVu Sans Mono");
    fMemo->SetTabStops(DefaultTabWidth);
    fLanguage = LanguageOfFile(FromQ(FileName));
    fSource = fLanguage != TSourceLanguage::None;
    fMail = !fSource && IsMailFileName(FromQ(FileName));
    UseSourceDelimiters(fMemo, fSource);
    AttachHighlighter(fMemo, ChosenHighlighter());
    SyncFolding();
}

void TEditorWindow::SyncFolding() {
    // Room for the collapse column only where blocks fold.
    fMemo->SetLeftMargin(FoldsBlocks() ? fFolding->Margin() : PlainLeftMargin);
    SyncFoldActions();
}

void TEditorWindow::ApplyStatedTabWidth() {
    if (const int32_t Width = StatedTabWidth(fMemo)) fMemo->SetTabStops(Width);
}

bool TEditorWindow::NewWithConfirm() {
    if (!ConfirmDiscard()) return false;
    NewFile();
    return true;
}

void TEditorWindow::NewFile() {
    fFileName.clear();
    fTruncated = false;
    fBreaks = {};
    fKeepBreaks = false;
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
    // The old text goes first, so that highlighting is not laid over it for nothing.
    fMemo->Clear();
    PrepareFor(Path);
    try {
        LoadDocument(fMemo, FromQ(Path), &fBreaks);
        fKeepBreaks = false;
        ApplyStatedTabWidth();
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
    // Asked before the dialog, so a cancel here leaves both the text and its name untouched.
    if (!ConfirmDiscard()) return false;
    const QString Dir = fFileName.isEmpty() ? QString() : QFileInfo(fFileName).absolutePath();
    const QString Name = QFileDialog::getOpenFileName(this, tr("Open"), Dir);
    if (Name.isEmpty()) return false;
    return OpenFile(Name);
}

bool TEditorWindow::Save() {
    if (fFileName.isEmpty()) return SaveAs();
    if (!ConfirmShorterText()) return false;
    return SaveTo(fFileName);
}

QMessageBox::StandardButton TEditorWindow::Ask(const TQuestion& Question) {
    if (fAsker) return fAsker(Question);
    if (!fInteractive) throw EInvalidOperation(FromQ(Question.Unanswered));
    QMessageBox Box(QMessageBox::Question, tr("kestoedit"), Question.Text, Question.Buttons, this);
    Box.setDefaultButton(Question.Default);
    for (const auto& [Button, Caption] : Question.Captions)
        if (QAbstractButton* B = Box.button(Button)) B->setText(Caption);
    return QMessageBox::StandardButton(Box.exec());
}

bool TEditorWindow::ConfirmShorterText() {
    if (!fTruncated) return true;
    TQuestion Q;
    Q.Text = tr("Only the text before the NUL character of %1 was read. Replace the file with this "
                "shorter text?")
                 .arg(fFileName);
    Q.Buttons = QMessageBox::Yes | QMessageBox::No;
    Q.Default = QMessageBox::No;
    Q.Unanswered = tr("%1 holds a NUL character: only the text before it was read").arg(fFileName);
    return Ask(Q) == QMessageBox::Yes;
}

bool TEditorWindow::ChooseWritableEncoding(const QString& FileName, TEncoding*& Use) {
    TEncoding* E = fMemo->Encoding();
    Use = E;
    if (!E) return true;
    int32_t Par = 0;
    int64_t Column = -1;
    for (; Par < fMemo->ParagraphCount() && Column < 0; ++Par)
        Column = FirstUnwritable(fMemo->ParsArray(Par), E);
    if (Column < 0) return true;
    const String Text = fMemo->ParsArray(--Par);
    // The whole character, also when it is a surrogate pair.
    const bool Pair = size_t(Column) + 1 < Text.size() && Text[size_t(Column)] >= 0xD800 &&
                      Text[size_t(Column)] < 0xDC00;
    const String Char = Text.substr(size_t(Column), Pair ? 2 : 1);
    TQuestion Q;
    Q.Text = tr("%1 holds characters that %2 cannot represent, the first in paragraph %3, column "
                "%4: \"%5\". "
                "Saved in %2 they would become \"?\". Save the file as UTF-8 instead?")
                 .arg(QFileInfo(FileName).fileName(), ToQ(E->EncodingName()))
                 .arg(Par + 1)
                 .arg(Column + 1)
                 .arg(ToQ(Char));
    Q.Buttons = QMessageBox::Yes | QMessageBox::Cancel;
    Q.Default = QMessageBox::Yes;
    Q.Captions = {{QMessageBox::Yes, tr("Save as UTF-8")}};
    Q.Unanswered =
        tr("%1 holds characters that %2 cannot represent").arg(FileName, ToQ(E->EncodingName()));
    if (Ask(Q) != QMessageBox::Yes) return false;
    Use = TEncoding::UTF8();
    return true;
}

bool TEditorWindow::ChooseLineBreaks(const QString& FileName, bool& Keep) {
    Keep = fKeepBreaks;
    if (fBreaks.Breaks.empty() || fKeepBreaks) return true;
    const auto Counts = fBreaks.Counts();
    QStringList Kinds;
    for (TKestoLineBreak B : {kbCRLF, kbLF, kbCR, kbLFCR})
        if (Counts[size_t(B)] > 0)
            Kinds << tr("%1 %2").arg(Counts[size_t(B)]).arg(ToQ(LineBreakName(B)));
    const QString One = ToQ(LineBreakName(fMemo->LineBreak()));
    TQuestion Q;
    Q.Text = tr("The line breaks of %1 were mixed when it was read (%2). Keep each break as it "
                "was, with %3 "
                "for new lines, or write %3 throughout?")
                 .arg(QFileInfo(FileName).fileName(), Kinds.join(QStringLiteral(", ")), One);
    Q.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    Q.Default = QMessageBox::Yes;
    Q.Captions = {{QMessageBox::Yes, tr("Keep the breaks")},
                  {QMessageBox::No, tr("%1 throughout").arg(One)}};
    Q.Unanswered = tr("The line breaks of %1 were mixed when it was read").arg(FileName);
    const auto Answer = Ask(Q);
    if (Answer == QMessageBox::Cancel) return false;
    Keep = Answer == QMessageBox::Yes;
    return true;
}

bool TEditorWindow::SaveAs() {
    const QString Name = QFileDialog::getSaveFileName(this, tr("Save As"), fFileName);
    if (Name.isEmpty()) return false;
    return SaveTo(Name);
}

bool TEditorWindow::SaveTo(const QString& FileName) {
    const QString Path = QFileInfo(FileName).absoluteFilePath();
    bool Keep = false;
    TEncoding* Encoding = fMemo->Encoding();
    if (!ChooseWritableEncoding(Path, Encoding) || !ChooseLineBreaks(Path, Keep)) return false;
    // The file's encoding changes only with a save that succeeds.
    TEncoding* const OldEncoding = fMemo->Encoding();
    const bool OldMark = fMemo->Lines()->WriteBOM();
    if (Encoding != OldEncoding) {
        fMemo->SetEncoding(Encoding);
        fMemo->Lines()->SetWriteBOM(false);
    }
    try {
        SaveDocument(fMemo, FromQ(Path), Keep ? &fBreaks : nullptr);
    } catch (const std::exception& E) {
        fMemo->SetEncoding(OldEncoding);
        fMemo->Lines()->SetWriteBOM(OldMark);
        if (!fInteractive) throw;
        ReportError(tr("Cannot save %1").arg(Path), E);
        return false;
    }
    fKeepBreaks = Keep;
    if (!Keep) fBreaks = {};
    const bool KindChanged = LanguageOfFile(FromQ(Path)) != LanguageOfFile(FromQ(fFileName));
    fFileName = Path;
    fTruncated = false;
    if (KindChanged) {
        PrepareFor(Path);
        ApplyStatedTabWidth();
    }
    UpdateTitle();
    UpdateStatus();
    return true;
}

bool TEditorWindow::ConfirmDiscard() {
    if ((!fInteractive && !fAsker) || !fMemo->Modified()) return true;
    const QString Name = fFileName.isEmpty() ? tr("The new text") : QFileInfo(fFileName).fileName();
    TQuestion Q;
    Q.Text = tr("%1 has changed. Save the changes?").arg(Name);
    Q.Buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    Q.Default = QMessageBox::Save;
    const auto Answer = Ask(Q);
    if (Answer == QMessageBox::Save) return Save();
    return Answer == QMessageBox::Discard;
}

void TEditorWindow::closeEvent(QCloseEvent* Event) {
    if (ConfirmDiscard()) {
        Event->accept();
        // Terminate makes Application->Terminated() true, which ends the message loop in main.cpp;
        // accepting the event alone would only close the window.
        Application->Terminate();
    } else {
        Event->ignore();
    }
}

void TEditorWindow::resizeEvent(QResizeEvent* Event) {
    // The base class comes first. The status update is queued with this window as its context, so
    // Qt drops it if the window is gone by then.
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
        // Starting a running timer begins its interval anew, so a series of caret moves leads to
        // one later refresh, not several.
        fStatusTimer->start();
    } else {
        fStatusTimer->stop();
    }
}

void TEditorWindow::UpdateTitle() {
    const QString Name = fFileName.isEmpty() ? tr("Untitled") : QFileInfo(fFileName).fileName();
    // Qt shows "[*]" as an asterisk while the window is marked modified and hides it otherwise.
    setWindowTitle(Name + QStringLiteral("[*] - kestoedit"));
    setWindowModified(fMemo->Modified());
}

QImage TEditorWindow::Render(int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    Application->ProcessMessages();
    // Formatting advances while messages are processed, so the loop keeps pumping them and sleeps
    // 2 ms between rounds to spare the processor. When the time runs out the picture is taken
    // anyway, with the text as far as it got.
    while (FormattingPending(fMemo) && Clock.elapsed() < TimeoutMs) {
        Application->ProcessMessages();
        QThread::msleep(2);
    }
    Application->ProcessMessages();
    // Called directly, since the status timer may not have fired yet and the picture would show an
    // outdated line.
    UpdateStatus();
    return grab().toImage();
}

// ---- Printing ---------------------------------------------------------------------------

void TEditorWindow::PreparePrinter(bool Selection) {
    if (!fPrinter) {
        fPrinter = std::make_unique<TKestoMemoPrinter>(nullptr);
        fPrinter->SetMemoToPrint(fMemo);
        fPrinter->SetLineNumbers(true);
        fPrinter->SetHeaderLineWidth(0.5f);
        fPrinter->SetHeaderAlign(taLeftJustify);
        fPrinter->SetFooterAlign(taCenter);
        fPrinter->SetFooter(u"{p} / {pp}");
    }
    const QString Name = fFileName.isEmpty() ? tr("Untitled") : QFileInfo(fFileName).fileName();
    fPrinter->SetHeader(FromQ(Name));
    fPrinter->SetPrintTitle(FromQ(Name));
    fPrinter->SetSelection(Selection);
}

bool TEditorWindow::PrintJob(const QString& PdfFileName, bool Selection) {
    TPrinter* P = Printer();
    const String OldFile = P->OutputFileName();
    try {
        PreparePrinter(Selection);
        P->SetOutputFileName(FromQ(PdfFileName));
        fPrinter->Print();
        P->SetOutputFileName(OldFile);
        return true;
    } catch (const std::exception& E) {
        if (!P->Printing()) P->SetOutputFileName(OldFile);
        if (!fInteractive) throw;
        ReportError(PdfFileName.isEmpty() ? tr("Cannot print") : tr("Cannot write %1").arg(PdfFileName), E);
        return false;
    }
}

void TEditorWindow::PrintPreview() {
    try {
        PreparePrinter(false);
        fPrinter->Preview();
    } catch (const std::exception& E) {
        if (!fInteractive) throw;
        ReportError(tr("Cannot show the print preview"), E);
    }
}

bool TEditorWindow::PrintToPdf(const QString& FileName, bool Selection) { return PrintJob(FileName, Selection); }

bool TEditorWindow::ExportPdfWithDialog() {
    QFileDialog Dialog(this, tr("Export as PDF"));
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setNameFilter(tr("PDF files (*.pdf)"));
    Dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (!fFileName.isEmpty()) {
        const QFileInfo Info(fFileName);
        Dialog.setDirectory(Info.absolutePath());
        Dialog.selectFile(Info.completeBaseName() + QStringLiteral(".pdf"));
    }
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
    return PrintToPdf(Dialog.selectedFiles().front());
}

bool TEditorWindow::PrintWithDialog() {
    // Without a print queue there is nothing to print on: a PDF file is offered instead.
    if (!TPrinter::PrinterInstalled()) return ExportPdfWithDialog();
    bool Selection = false;
    if (fMemo->SelLength() != 0) {
        TQuestion Q;
        Q.Text = tr("Print only the selected text?");
        Q.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        Q.Default = QMessageBox::No;
        Q.Captions = {{QMessageBox::Yes, tr("Selection")}, {QMessageBox::No, tr("All")}};
        Q.Unanswered = tr("Whether to print the selection or all of the text");
        const QMessageBox::StandardButton A = Ask(Q);
        if (A == QMessageBox::Cancel) return false;
        Selection = A == QMessageBox::Yes;
    }
    return PrintJob(QString(), Selection);
}

}  // namespace kesto::kestoedit
