// The lines editor's window on Qt widgets.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

#include "platform/controls/Controls.h"
#include "platform/controls/LinesEditorWindow.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtInterop.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// The close box, and Escape on a button, cancel like the Cancel button, so what was applied is
// taken back the same way.
class LinesDialog final : public QDialog {
public:
    using QDialog::QDialog;
    // Returning false, or leaving this empty, lets the dialog close in Qt's default way.
    std::function<bool()> OnReject;  // true when handled
    void reject() override {
        // A handled reject closes nothing by itself. The dialog stays open until something calls
        // done(), which is what Close does.
        if (!OnReject || !OnReject()) QDialog::reject();
    }
};

// Each button and menu item is tied to a command and reports it through Run to OnCommand. State
// travels the other way through SetEnabled and SetDown, which look the widgets up by command.
// Widgets are held as raw pointers because Qt's parent tree, rooted at fDlg, owns them.
class QtLinesEditorWindow final : public TLinesEditorWindow {
public:
    QtLinesEditorWindow() {
        // Qt requires an application object before the first widget is constructed, so this must
        // come before Build.
        qt::EnsureApplication();
        Build();
    }
    ~QtLinesEditorWindow() override {
        // Deleting a Qt widget deletes its children, so the client is detached first and outlives
        // the dialog.
        if (fClient) qt::SetParentWidget(fClient, nullptr);
        delete fDlg;
    }

    void SetCaption(const String& C) override { fDlg->setWindowTitle(ToQString(C)); }
    // The control is only borrowed here. Its widget is reparented into fClientArea, and the layout
    // then stretches it to fill that area.
    void SetClient(TWinControl* Control) override {
        fClient = Control;
        qt::SetParentWidget(Control, fClientArea);
        fClientLayout->addWidget(qt::ControlWidget(Control));
    }
    // A command may have a button, a menu item, both or neither. lcOpen has both and they change
    // together, while lcEditMenu has neither and the call does nothing.
    void SetEnabled(TLinesCommand C, bool E) override {
        if (fButtons[C]) fButtons[C]->setEnabled(E);
        if (fActions[C]) fActions[C]->setEnabled(E);
    }
    // The button answers when there is one, and the menu item is asked only without it. A command
    // with neither reads as disabled.
    bool IsEnabled(TLinesCommand C) const override {
        if (fButtons[C]) return fButtons[C]->isEnabled();
        return fActions[C] && fActions[C]->isEnabled();
    }
    // setChecked emits neither clicked nor triggered, so setting the state from code does not run
    // the command again. Buttons created without Toggle ignore it, as they are not checkable.
    void SetDown(TLinesCommand C, bool D) override {
        if (fButtons[C]) fButtons[C]->setChecked(D);
        if (fActions[C]) fActions[C]->setChecked(D);
    }
    bool IsDown(TLinesCommand C) const override {
        if (fButtons[C]) return fButtons[C]->isChecked();
        return fActions[C] && fActions[C]->isChecked();
    }
    void SetToolbarVisible(bool V) override { fToolbar->setVisible(V); }
    // isHidden reads the toolbar's own flag. isVisible would also be false whenever the window
    // itself is not on screen, for instance before ShowModal.
    bool ToolbarVisible() const override { return !fToolbar->isHidden(); }
    void SetStatus(const String& Offset, const String& Par) override {
        fOffset->setText(ToQString(Offset));
        fPar->setText(ToQString(Par));
    }

    // Returns nullopt on cancel. ExistingFile limits the choice to one file that is already there,
    // so the first entry is the whole selection.
    std::optional<String> OpenFile() override {
        QFileDialog d(fDlg, QString(), QString(), u"Text files (*.TXT *.txt);;All files (*)"_qs);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(u"TXT"_qs);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
        return FromQString(d.selectedFiles().first());
    }
    // The suffix is added by Qt only when the typed name has none: with "txt", "notes" comes back
    // as "notes.txt".
    std::optional<String> SaveFile(const String& DefaultSuffix) override {
        QFileDialog d(fDlg, QString(), QString(), u"Text files (*.TXT *.txt);;All files (*)"_qs);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(ToQString(DefaultSuffix));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
        return FromQString(d.selectedFiles().first());
    }
    bool ChooseFont(TFont* Font) override {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, qt::ToQFont(Font), fDlg);
        // On cancel Font is left untouched, since nothing has been written to it yet.
        if (!ok) return false;
        Font->SetName(FromQString(f.family()));
        // pointSize is -1 for a font sized in pixels. The previous size is then kept.
        if (f.pointSize() > 0) Font->SetSize(f.pointSize());
        // The set starts empty and replaces the old one, so a style switched off in the dialog is
        // also removed from Font.
        TFontStyles s;
        if (f.bold()) s.Include(fsBold);
        if (f.italic()) s.Include(fsItalic);
        if (f.underline()) s.Include(fsUnderline);
        if (f.strikeOut()) s.Include(fsStrikeOut);
        Font->SetStyle(s);
        return true;
    }
    void ShowMessage(const String& M) override {
        // A hook takes the place of the box entirely, so no modal loop starts and the call returns
        // as soon as the hook does.
        if (MessageHook) return MessageHook(M);
        QMessageBox Box(QMessageBox::Information, fDlg->windowTitle(), ToQString(M), QMessageBox::Ok, fDlg);
        // Without this Qt guesses the format, and a message containing tags could be shown as rich
        // text.
        Box.setTextFormat(Qt::PlainText);
        Box.exec();
    }
    void Activate() override {
        // No raise: dialogs beside the window stay in view above it.
        fDlg->activateWindow();
        if (fClient) qt::ClientWidget(fClient)->setFocus(Qt::OtherFocusReason);
    }

    bool ShowModal() override {
        // OnShow runs before the focus is set, so a client installed by that handler still gets
        // the keyboard.
        if (OnShow) OnShow();
        // The editing control is the window's active control.
        if (fClient) qt::ClientWidget(fClient)->setFocus(Qt::OtherFocusReason);
        return fDlg->exec() == QDialog::Accepted;
    }
    // done() ends the exec loop in ShowModal without passing through reject(), so closing from the
    // lcCancel handler does not raise lcCancel a second time.
    void Close(bool OK) override { fDlg->done(OK ? QDialog::Accepted : QDialog::Rejected); }
    bool SaveImage(const String& FileName) override {
        fDlg->show();
        // Pending layout and paint events are handled here so that the grab sees the window as
        // laid out. The file is PNG whatever extension FileName has, and the window ends up hidden
        // whether or not saving worked.
        QApplication::processEvents();
        const bool ok = fDlg->grab().save(ToQString(FileName), "PNG");
        fDlg->hide();
        return ok;
    }

private:
    // The single way out for user actions. With no OnCommand set, a click has no effect.
    void Run(TLinesCommand C) {
        if (OnCommand) OnCommand(C);
    }
    // Creates a toolbar button, files it under its command and appends it, so call order is the
    // order from left to right. The button has no parent until addWidget gives it to the toolbar.
    // With Toggle, Qt flips the checked state before clicked arrives, so IsDown already returns
    // the new state inside the command handler.
    QToolButton* Tool(TLinesCommand C, const char* Name, const QString& Text, const QString& Hint,
                      bool Toggle = false) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(Name));
        b->setText(Text);
        b->setToolTip(Hint);
        b->setAutoRaise(true);
        b->setCheckable(Toggle);
        // Speed buttons never take the keyboard: it stays in the text.
        b->setFocusPolicy(Qt::NoFocus);
        fButtons[C] = b;
        QObject::connect(b, &QToolButton::clicked, [this, C] { Run(C); });
        fToolbarLayout->addWidget(b);
        return b;
    }
    // The menu owns the action. An empty Key leaves the item without a shortcut, and the returned
    // pointer lets the caller adjust the item further.
    QAction* Act(QMenu* M, TLinesCommand C, const char* Name, const QString& Text, const QKeySequence& Key = {}) {
        QAction* a = M->addAction(Text);
        a->setObjectName(QLatin1String(Name));
        if (!Key.isEmpty()) a->setShortcut(Key);
        fActions[C] = a;
        QObject::connect(a, &QAction::triggered, [this, C] { Run(C); });
        return a;
    }
    void Build();
    void BuildMenu(QVBoxLayout* Outer);
    void BuildToolbar();
    void BuildStatus(QVBoxLayout* Outer);

    LinesDialog* fDlg = nullptr;
    QWidget* fToolbar = nullptr;
    QHBoxLayout* fToolbarLayout = nullptr;
    QWidget* fClientArea = nullptr;
    QVBoxLayout* fClientLayout = nullptr;
    QLabel* fOffset = nullptr;
    QLabel* fPar = nullptr;
    TWinControl* fClient = nullptr;
    // Both tables are indexed by command and start out null, so lookups must test the entry. Each
    // holds one widget per command: registering a second button for the same command would replace
    // the first, which would then miss state changes.
    std::array<QAbstractButton*, lcCommandCount> fButtons{};
    std::array<QAction*, lcCommandCount> fActions{};
};

void QtLinesEditorWindow::Build() {
    // The dialog has no parent, so the destructor's delete is what frees it and everything inside
    // it.
    fDlg = new LinesDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    fDlg->setObjectName(u"FrmKestoLines"_qs);
    fDlg->OnReject = [this] {
        // Without a command handler nobody would call Close, so false is returned and the dialog
        // closes by itself.
        if (!OnCommand) return false;
        Run(lcCancel);
        return true;
    };
    fDlg->setWindowTitle(u"Kesto Lines Editor"_qs);
    QFont f(u"Arial"_qs);
    f.setPixelSize(14);
    fDlg->setFont(f);
    auto* outer = new QVBoxLayout(fDlg);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildMenu(outer);
    fToolbar = new QFrame;
    fToolbar->setObjectName(u"PanToolbar"_qs);
    fToolbar->setFixedHeight(33);
    // This layout must exist before BuildToolbar, because Tool appends to it.
    fToolbarLayout = new QHBoxLayout(fToolbar);
    fToolbarLayout->setContentsMargins(4, 2, 4, 2);
    BuildToolbar();
    outer->addWidget(fToolbar);
    fClientArea = new QWidget;
    fClientLayout = new QVBoxLayout(fClientArea);
    fClientLayout->setContentsMargins(0, 0, 0, 0);
    // Only the client area has a stretch factor, so it takes the extra height when the window
    // grows, while the toolbar and status bar keep their 33 pixels.
    outer->addWidget(fClientArea, 1);
    BuildStatus(outer);
    // The height is 338. The toolbar and status bar take 33 each, which leaves 272 for the menu
    // bar and the client.
    fDlg->resize(527, 314 + 24);
}

void QtLinesEditorWindow::BuildMenu(QVBoxLayout* Outer) {
    auto* bar = new QMenuBar(fDlg);
    bar->setObjectName(u"MainMenu1"_qs);
    QMenu* file = bar->addMenu(u"&File"_qs);
    file->setObjectName(u"File1"_qs);
    Act(file, lcNew, "New1", u"&New"_qs);
    Act(file, lcOpen, "Open1", u"&Open..."_qs);
    Act(file, lcSave, "Save1", u"&Save"_qs);
    Act(file, lcSaveAs, "SaveAs1", u"Save &As..."_qs);
    QMenu* edit = bar->addMenu(u"&Edit"_qs);
    edit->setObjectName(u"Edit1"_qs);
    // Opening the menu is itself reported as a command, before the items appear, so the handler
    // can update their state in time.
    QObject::connect(edit, &QMenu::aboutToShow, [this] { Run(lcEditMenu); });
    // Undo and Redo name their keys only in the caption. No shortcut is bound, so the menu does
    // not take those keys.
    Act(edit, lcUndo, "Undo1", u"&Undo (Ctrl-Z)"_qs);
    Act(edit, lcRedo, "Redo1", u"&Redo (Ctrl-Shift-Z)"_qs);
    edit->addSeparator();
    Act(edit, lcCut, "Cut1", u"Cu&t"_qs, QKeySequence(Qt::CTRL | Qt::Key_X));
    Act(edit, lcCopy, "Copy1", u"&Copy"_qs, QKeySequence(Qt::CTRL | Qt::Key_C));
    Act(edit, lcPaste, "Paste1", u"&Paste"_qs, QKeySequence(Qt::CTRL | Qt::Key_V));
    edit->addSeparator();
    Act(edit, lcSelectAll, "SelectAll1", u"Select &All"_qs, QKeySequence(Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    // Menu shortcuts are taken before the control sees the key, so a style toggles once.
    Act(edit, lcBold, "Bold1", u"Bold"_qs, QKeySequence(Qt::CTRL | Qt::Key_B));
    Act(edit, lcItalic, "Italic1", u"Italic"_qs, QKeySequence(Qt::CTRL | Qt::Key_I));
    Act(edit, lcUnderline, "Underline1", u"Underline"_qs, QKeySequence(Qt::CTRL | Qt::Key_U));
    Act(edit, lcHighlight, "Highlight1", u"Highlight"_qs, QKeySequence(Qt::CTRL | Qt::Key_H));
    Act(edit, lcAltFont, "Alternatefont1", u"Alternate font"_qs, QKeySequence(Qt::CTRL | Qt::Key_F));
    QMenu* search = bar->addMenu(u"&Search"_qs);
    search->setObjectName(u"Search1"_qs);
    Act(search, lcFind, "Find1", u"&Find..."_qs);
    // Starts disabled, which also keeps F3 from firing until SetEnabled turns lcFindNext on.
    Act(search, lcFindNext, "FindNext1", u"Find &Next"_qs, QKeySequence(Qt::Key_F3))->setEnabled(false);
    QMenu* setup = bar->addMenu(u"Se&tup"_qs);
    setup->setObjectName(u"Setup1"_qs);
    Act(setup, lcFont, "MnuFont", u"Font..."_qs);
    Act(setup, lcAltFontSetup, "MnuAltFont", u"Alternate font..."_qs);
    setup->addSeparator();
    QAction* tb = Act(setup, lcToolbar, "Toolbar1", u"&Toolbar"_qs);
    // A checkable action flips its own mark when chosen, but the toolbar does not follow by
    // itself: the handler of lcToolbar has to call SetToolbarVisible. It starts checked to match
    // the toolbar's initial state.
    tb->setCheckable(true);
    tb->setChecked(true);
    Outer->setMenuBar(bar);
}

void QtLinesEditorWindow::BuildToolbar() {
    Tool(lcOpen, "SpeedBtnOpen", u"Open"_qs, u"Open File"_qs);
    Tool(lcSave, "SpeedBtnSave", u"Save"_qs, u"Save File"_qs);
    Tool(lcFind, "SpeedBtnSearch", u"Find"_qs, u"Search"_qs);
    Tool(lcCut, "SpeedBtnCut", u"Cut"_qs, u"Cut"_qs);
    Tool(lcCopy, "SpeedBtnCopy", u"Copy"_qs, u"Copy"_qs);
    Tool(lcPaste, "SpeedBtnPaste", u"Paste"_qs, u"Paste"_qs);
    // These two use commands of their own, apart from lcUndo and lcRedo in the menu, so the
    // buttons and the menu items are enabled separately.
    Tool(lcBtnUndo, "BtnUndo", u"Undo"_qs, u"Undo (Ctrl+Z)"_qs)->setEnabled(false);
    Tool(lcBtnRedo, "BtnRedo", u"Redo"_qs, u"Redo (Ctrl+Shift+Z)"_qs)->setEnabled(false);
    // One row per style toggle, with each letter drawn in a font that shows its effect. The
    // lcBtnHighlight row, for example, gives a bold Arial H in red.
    struct Style {
        TLinesCommand C;
        const char* Name;
        const char16_t* Text;
        const char16_t* Hint;
        const char16_t* Family;
        bool Bold, Italic, Underline, Red;
    } styles[] = {
        {lcBtnBold, "SpeedBtnBold", u"B", u"Bold (Ctrl+B)", u"Times New Roman", true, false, false, false},
        {lcBtnItalic, "SpeedBtnItalic", u"I", u"Italic (Ctrl+I)", u"Arial", true, true, false, false},
        {lcBtnUnderline, "SpeedBtnUnderline", u"U", u"Underline (Ctrl+U)", u"Arial", false, false, true, false},
        {lcBtnHighlight, "SpeedBtnHighlight", u"H", u"Color Highlight (Ctrl+H)", u"Arial", true, false, false, true},
        {lcBtnAltFont, "SpeedBtnAltFont", u"F", u"Alternate Font (Ctrl+F)", u"Courier New", true, false, false, false},
    };
    for (const Style& s : styles) {
        QToolButton* b = Tool(s.C, s.Name, ToQString(s.Text), ToQString(s.Hint), true);
        QFont f(ToQString(s.Family));
        f.setPixelSize(14);
        f.setBold(s.Bold);
        f.setItalic(s.Italic);
        f.setUnderline(s.Underline);
        b->setFont(f);
        if (s.Red) b->setStyleSheet(u"color: red"_qs);
    }
    // The stretch takes up the free width, which pushes the two buttons added after it to the
    // right edge.
    fToolbarLayout->addStretch();
    Tool(lcStart, "BtnStart", u"|<"_qs, u"Goto start of text"_qs);
    Tool(lcEnd, "BtnEnd", u">|"_qs, u"Goto end of text"_qs);
}

void QtLinesEditorWindow::BuildStatus(QVBoxLayout* Outer) {
    auto* pan = new QFrame;
    pan->setObjectName(u"PanStatus"_qs);
    pan->setFixedHeight(33);
    auto* l = new QHBoxLayout(pan);
    l->setContentsMargins(4, 2, 4, 2);
    // Builds a sunken box with a fixed caption and a value label. Value is a reference to the
    // member pointer, so fOffset and fPar are filled here and must be set before SetStatus is
    // used.
    const auto Pair = [&](const char16_t* Caption, const char* Name, QLabel*& Value) {
        auto* bevel = new QFrame;
        bevel->setFrameShape(QFrame::Panel);
        bevel->setFrameShadow(QFrame::Sunken);
        auto* bl = new QHBoxLayout(bevel);
        bl->setContentsMargins(4, 0, 4, 0);
        bl->addWidget(new QLabel(ToQString(Caption)));
        Value = new QLabel;
        Value->setObjectName(QLatin1String(Name));
        Value->setMinimumWidth(50);
        bl->addWidget(Value);
        l->addWidget(bevel);
    };
    Pair(u"offset:", "LblOffset", fOffset);
    Pair(u"parag:", "LblPar", fPar);
    l->addStretch();
    // Unlike toolbar buttons, these keep the default focus policy and can be reached with Tab.
    // They go into the same table, so SetEnabled works on them too.
    const auto Bottom = [&](TLinesCommand C, const char* Name, const char16_t* Caption) {
        auto* b = new QPushButton(ToQString(Caption));
        b->setObjectName(QLatin1String(Name));
        QObject::connect(b, &QPushButton::clicked, [this, C] { Run(C); });
        l->addWidget(b);
        fButtons[C] = b;
        return b;
    };
    // As the default button, OK is pressed by Enter when the focused widget does not use that key
    // itself.
    Bottom(lcOK, "BtnOk", u"&OK")->setDefault(true);
    Bottom(lcCancel, "BtnCancel", u"Cancel");
    // Apply stays disabled until SetEnabled is called for lcApply.
    Bottom(lcApply, "BtnApply", u"&Apply")->setEnabled(false);
    Outer->addWidget(pan);
}

}  // namespace

// The caller owns the window. It is fully built but not shown until ShowModal or SaveImage.
std::unique_ptr<TLinesEditorWindow> TLinesEditorWindow::Create() { return std::make_unique<QtLinesEditorWindow>(); }

}  // namespace kesto
