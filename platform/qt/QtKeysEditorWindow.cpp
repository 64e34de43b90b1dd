// The keywords editor's window on Qt widgets.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "platform/controls/KeysEditorWindow.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// "Name (*.a)|*.a|All files|*.*" to Qt's "Name (*.a);;All files (*)"; patterns are matched
// in both cases since Linux file names are case-sensitive.
QString QtFilter(const String& Filter) {
    const QStringList parts = ToQString(Filter).split(u'|');
    QStringList out;
    // Walks the parts in pairs of name and pattern; a last name without a pattern is ignored.
    // "Text (*.txt)|*.txt|All files|*.*" gives four parts and becomes "Text (*.txt *.TXT);;All
    // files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        QString pattern = parts[i + 1];
        // Qt matches "*.*" against names with a dot in them, so files without an extension would
        // be missing; "*" takes them in.
        if (pattern == u"*.*")
            pattern = u"*"_qs;
        else if (pattern.toLower() != pattern)
            pattern += QLatin1Char(' ') + pattern.toLower();
        else if (pattern.toUpper() != pattern)
            pattern += QLatin1Char(' ') + pattern.toUpper();
        const qsizetype paren = name.indexOf(u'(');
        // The name's own bracket is cut off, because Qt reads the patterns from the brackets and
        // the ones added below are to be the only pair.
        if (paren >= 0) name = name.left(paren).trimmed();
        out << name + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(u";;"_qs);
}

// A colour swatch: the colour, or hatched when the selected items differ.
class Swatch : public QFrame {
public:
    explicit Swatch(QWidget* Parent) : QFrame(Parent) {
        setFrameShape(QFrame::Box);
        setFixedSize(40, 20);
    }
    // The colour is stored even when the hatching hides it. The repaint is queued, so calling this
    // for each change of selection is cheap.
    void Set(TColor C, bool Hatched) {
        fColor = qt::ToQColor(C);
        fHatched = Hatched;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(rect(), fHatched ? QBrush(Qt::black, Qt::DiagCrossPattern) : QBrush(fColor));
        // The frame is drawn last, as the fill covers the whole widget and would wipe out the
        // border.
        QFrame::paintEvent(e);
    }

private:
    QColor fColor;
    bool fHatched = false;
};

// Reports the list's focus and F2 for pairs, whose keys are asked for instead of edited in place.
class ListWatcher : public QObject {
public:
    std::function<void(bool)> Focus;
    std::function<bool()> F2;

protected:
    // Focus events are reported and then passed on, so the list still handles them. F2 is
    // swallowed only if the callback returns true; otherwise it reaches the list, which starts its
    // own editing in place.
    bool eventFilter(QObject* Watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && Focus) Focus(true);
        if (e->type() == QEvent::FocusOut && Focus) Focus(false);
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2 && F2 && F2()) return true;
        return QObject::eventFilter(Watched, e);
    }
};

// Object names of the controls, for scripts and tests that find them in the widget tree.
constexpr const char* ControlNames[] = {"ChkBMatchCase",
                                        "ChkBWholeWords",
                                        "ChkBBold",
                                        "ChkBItalic",
                                        "ChkBUnderline",
                                        "ChkBStrikeOut",
                                        "ChkBHighlight",
                                        "ChkBAltFont",
                                        "ChkBCrossPar",
                                        "cbCollapsible",
                                        "cbEndAtDel",
                                        "gbTitle",
                                        "lblSelCount",
                                        "lvKeys",
                                        "LblHint",
                                        "OKBtn",
                                        "CancelBtn",
                                        "btnInsert",
                                        "btnAdd",
                                        "BtnDelete",
                                        "btnMoveUp",
                                        "btnMoveDown",
                                        "btnHelp",
                                        "gbOptions",
                                        "BtnForegnd",
                                        "BtnBackgnd",
                                        "ShpForegnd",
                                        "ShpBackgnd",
                                        "btnClearForeground",
                                        "btnClearBackground",
                                        "EdContext",
                                        "EdScope",
                                        "EdPriority",
                                        "cbCursors",
                                        "LblMouse",
                                        "panExtended",
                                        "rgPosInfo",
                                        "mnuLoadList",
                                        "mnuLoadListIni",
                                        "mnuLoadListKbn",
                                        "mnuSaveList",
                                        "mnuSaveListIni",
                                        "mnuSaveListKbn"};
// Build looks names up by control number, so the table has to stay in the order of TKeysControl.
// This check catches a missing or extra entry but not two that have changed places.
static_assert(std::size(ControlNames) == kwControlCount);

class QtKeysEditorWindow final : public TKeysEditorWindow {
public:
    QtKeysEditorWindow() {
        qt::EnsureApplication();
        Build();
    }
    // The dialog has no parent widget, so it is deleted here. The widgets, layouts and menu inside
    // it are its Qt children and go with it.
    ~QtKeysEditorWindow() override { delete fDlg; }

    void SetCaption(const String& C) override { fDlg->setWindowTitle(ToQString(C)); }
    // In pair mode the start and stop keys stand in columns 1 and 2, and column 0 is a narrow
    // stub; otherwise the keyword is in column 0. SetItems reads fPairs to choose the columns, so
    // the mode has to be set before the list is filled.
    void SetPairMode(bool Pairs) override {
        Guard g(this);
        fPairs = Pairs;
        fList->setColumnCount(Pairs ? 3 : 1);
        fList->setHeaderHidden(!Pairs);
        if (Pairs) {
            fList->setHeaderLabels({QString(), u"Start"_qs, u"Stop"_qs});
            fList->setColumnWidth(0, 5);
            fList->setColumnWidth(1, 150);
            fList->setColumnWidth(2, 150);
            fList->headerItem()->setTextAlignment(1, Qt::AlignCenter);
            fList->headerItem()->setTextAlignment(2, Qt::AlignCenter);
            // Pairs are not edited in place: F2 and a double click call OnEditing instead.
            fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
    }
    void SetCompact(int OptionsHeight) override {
        // Hidden before the height is worked out, so that the layout's size hint no longer counts
        // the extended panel. The dialog then becomes 422 high, or more if the layout needs it.
        W(kwExtended)->hide();
        W(kwOptions)->setFixedHeight(OptionsHeight);
        fDlg->setFixedSize(464, std::max(522 - 100, fDlg->layout()->sizeHint().height()));
    }
    void SetVisible(TKeysControl C, bool V) override {
        // A control number stands for either a menu entry or a widget. The menu is tried first
        // because fWidgets holds null for the numbers of menu entries.
        if (QAction* a = fMenu[C])
            a->setVisible(V);
        else
            W(C)->setVisible(V);
    }
    void SetEnabled(TKeysControl C, bool E) override {
        if (QAction* a = fMenu[C])
            a->setEnabled(E);
        else
            W(C)->setEnabled(E);
    }
    bool IsVisible(TKeysControl C) const override {
        if (QAction* a = fMenu[C]) return a->isVisible();
        // isHidden tells whether the control itself was hidden. isVisible would be false for every
        // control until the dialog is on the screen, and so would give wrong answers while the
        // window is being prepared.
        return !W(C)->isHidden();
    }
    bool IsEnabled(TKeysControl C) const override {
        if (QAction* a = fMenu[C]) return a->isEnabled();
        return W(C)->isEnabled();
    }
    // The widget's type decides where the text goes: the content of an edit, the caption of a
    // label or button, the title of a group box. Other widgets are left alone; the cursor list is
    // set through SetCursorName.
    void SetText(TKeysControl C, const String& T) override {
        QWidget* w = W(C);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            Guard g(this);
            e->setText(ToQString(T));
            // An edit that is not marked as modified reports nothing when the user leaves it, so
            // text set by the program does not come back as an edit.
            e->setModified(false);
        } else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(ToQString(T));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(ToQString(T));
        else if (auto* gb = qobject_cast<QGroupBox*>(w))
            gb->setTitle(ToQString(T));
    }
    String Text(TKeysControl C) const override {
        QWidget* w = W(C);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQString(e->text());
        if (auto* l = qobject_cast<QLabel*>(w)) return FromQString(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQString(b->text());
        if (auto* gb = qobject_cast<QGroupBox*>(w)) return FromQString(gb->title());
        if (auto* cb = qobject_cast<QComboBox*>(w)) return FromQString(cb->currentText());
        return String();
    }
    void SetGrey(TKeysControl C, bool Grey) override {
        QWidget* w = W(C);
        QPalette p = w->palette();
        const QColor c = Grey ? QColor(Qt::gray) : QColor(Qt::black);
        // The three roles are set together because different kinds of widget take their text
        // colour from different ones: edits from Text, labels from WindowText, buttons from
        // ButtonText.
        p.setColor(QPalette::Text, c);
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::ButtonText, c);
        w->setPalette(p);
    }
    void SetCheck(TKeysControl C, TKeysCheck S) override {
        Guard g(this);
        // The cast is not checked, so C has to be one of the numbers made with CheckBox.
        auto* b = static_cast<QCheckBox*>(W(C));
        // The third state is allowed only while grey is shown, so a box set to ticked or unticked
        // switches between just those two when clicked.
        b->setTristate(S == kcsGrey);
        b->setCheckState(S == kcsGrey ? Qt::PartiallyChecked : S == kcsChecked ? Qt::Checked : Qt::Unchecked);
    }
    TKeysCheck Check(TKeysControl C) const override {
        auto s = static_cast<QCheckBox*>(W(C))->checkState();
        return s == Qt::PartiallyChecked ? kcsGrey : s == Qt::Checked ? kcsChecked : kcsUnchecked;
    }
    void SetSwatch(TKeysControl C, TColor Color, bool Hatched) override {
        // C has to be kwForeSwatch or kwBackSwatch, as the cast is not checked.
        static_cast<Swatch*>(W(C))->Set(Color, Hatched);
    }
    void SetRadio(int Index) override {
        Guard g(this);
        // The buttons have the ids 0 to 3. Another index finds no button, and the present choice
        // stays.
        if (auto* b = fRadio->button(Index)) b->setChecked(true);
    }
    void SetCursorNames(const std::vector<String>& Names) override {
        Guard g(this);
        fCursors->clear();
        for (const String& n : Names) fCursors->addItem(ToQString(n));
    }
    void SetCursorName(const String& Name) override {
        Guard g(this);
        // A name that is not in the list makes findText return -1, which leaves the box with
        // nothing chosen.
        fCursors->setCurrentIndex(fCursors->findText(ToQString(Name)));
    }
    void SetMousePointer(TCursor C) override { W(kwMouse)->setCursor(qt::ToQCursor(C)); }

    void SetItems(const std::vector<std::pair<String, String>>& Items) override {
        // Clearing and filling the list sends selection and change signals. The guard keeps them
        // from reaching the callbacks as if the user had acted.
        Guard g(this);
        fList->clear();
        for (const auto& [a, b] : Items) {
            auto* it = new QTreeWidgetItem(fList);
            if (fPairs) {
                it->setText(1, ToQString(a));
                it->setText(2, ToQString(b));
                it->setTextAlignment(1, Qt::AlignCenter);
                it->setTextAlignment(2, Qt::AlignCenter);
            } else {
                it->setText(0, ToQString(a));
                // Tree items are not editable by default, so each needs this flag. SetReadOnly
                // therefore has to come before this call; it does not change the items already in
                // the list.
                if (!fReadOnly) it->setFlags(it->flags() | Qt::ItemIsEditable);
            }
        }
    }
    void SetItemSelected(int Index, bool S) override {
        Guard g(this);
        if (auto* it = fList->topLevelItem(Index)) it->setSelected(S);
    }
    void SetFocusedItem(int Index) override {
        Guard g(this);
        // NoUpdate moves the focus without touching the selection, so the two can be set apart. An
        // index outside the list gives null and leaves no item focused.
        fList->setCurrentItem(fList->topLevelItem(Index), 0, QItemSelectionModel::NoUpdate);
    }
    void SetReadOnly(bool R) override {
        fReadOnly = R;
        if (R) fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    void EditItem(int Index) override {
        if (auto* it = fList->topLevelItem(Index)) {
            // There is no guard here, so the change of the current item is reported through
            // OnSelection as it is when the user makes it.
            fList->setCurrentItem(it);
            fList->editItem(it, 0);
        }
    }
    bool ListHasFocus() const override { return fList->hasFocus(); }

    std::optional<String> OpenFile(const String& Filter) override {
        QFileDialog d(fDlg, QString(), QString(), QtFilter(Filter));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        // Cancelling gives no value, which the caller can tell apart from a chosen name.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
        return FromQString(d.selectedFiles().first());
    }
    std::optional<String> SaveFile(const String& Filter) override {
        QFileDialog d(fDlg, QString(), QString(), QtFilter(Filter));
        d.setAcceptMode(QFileDialog::AcceptSave);  // asks before overwriting
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
        return FromQString(d.selectedFiles().first());
    }
    std::optional<TColor> ChooseColor(TColor Initial) override {
        // When the hook is set it takes the place of the dialog, so a script can answer without a
        // user. InputQuery and ShowError work the same way.
        if (ColorHook) return ColorHook(Initial);
        const QColor c = QColorDialog::getColor(qt::ToQColor(Initial), fDlg);
        // Qt returns an invalid colour when the user cancels.
        if (!c.isValid()) return std::nullopt;
        return qt::FromQColor(c);
    }
    std::optional<String> InputQuery(const String& Title, const String& Prompt, const String& Value) override {
        if (QueryHook) return QueryHook(Title, Prompt, Value);
        bool ok = false;
        const QString s =
            QInputDialog::getText(fDlg, ToQString(Title), ToQString(Prompt), QLineEdit::Normal, ToQString(Value), &ok);
        // An empty text confirmed with OK is returned as an empty string; only a cancelled dialog
        // gives no value.
        if (!ok) return std::nullopt;
        return FromQString(s);
    }
    void ShowError(const String& Message) override {
        if (MessageHook) return MessageHook(Message);
        QMessageBox::critical(fDlg, fDlg->windowTitle(), ToQString(Message));
    }
    bool ShowModal() override {
        // Called before exec, which blocks until the dialog closes, so the controls are filled in
        // by the time it appears.
        if (OnShow) OnShow();
        return fDlg->exec() == QDialog::Accepted;
    }
    bool SaveImage(const String& FileName) override {
        fDlg->ensurePolished();
        fDlg->adjustSize();
        // Taking a picture does not go through ShowModal, so OnShow is called here to fill the
        // controls, and fShown keeps a second picture from doing it again.
        if (OnShow && !fShown) {
            fShown = true;
            OnShow();
        }
        return fDlg->grab().save(ToQString(FileName), "PNG");
    }

private:
    // Holds events back while the caller sets the controls.
    struct Guard {
        // The earlier value is kept and put back, so guards can nest: an inner one restores true,
        // and events flow again only when the outermost one ends.
        explicit Guard(QtKeysEditorWindow* w) : w(w), old(w->fQuiet) { w->fQuiet = true; }
        ~Guard() { w->fQuiet = old; }
        QtKeysEditorWindow* w;
        bool old;
    };

    // Gives null for a number that has no widget, such as a menu entry. Callers that accept every
    // number look in fMenu first.
    QWidget* W(TKeysControl C) const { return fWidgets[C]; }

    // Enters the widget under its number and hands it back, so creation and registration fit in
    // one expression. It gives the widget no parent; the layout it is added to does that.
    template <typename T>
    T* Make(TKeysControl C, T* w) {
        fWidgets[C] = w;
        return w;
    }

    QPushButton* Button(TKeysControl C, const char16_t* Caption) {
        auto* b = Make(C, new QPushButton(ToQString(Caption)));
        QObject::connect(b, &QPushButton::clicked, [this, C] { Click(C); });
        return b;
    }
    QCheckBox* CheckBox(TKeysControl C, const char16_t* Caption) {
        auto* b = Make(C, new QCheckBox(ToQString(Caption)));
        // The clicked signal comes from the user's action and not from setCheckState, so OnCheck
        // hears of real clicks only.
        QObject::connect(b, &QCheckBox::clicked, [this, C, b] {
            if (fQuiet) return;
            // A grey box goes to ticked on a click; the third state is only for showing.
            b->setTristate(false);
            if (OnCheck) OnCheck(C, b->checkState() == Qt::Checked);
        });
        return b;
    }
    QLineEdit* Edit(TKeysControl C) {
        auto* e = Make(C, new QLineEdit);
        // Qt sends editingFinished on Enter and again when the focus leaves. Clearing the modified
        // mark after the first keeps one change from being reported twice, and an edit left
        // untouched is not reported at all.
        QObject::connect(e, &QLineEdit::editingFinished, [this, C, e] {
            if (fQuiet || !e->isModified()) return;
            e->setModified(false);
            if (OnEditExit) OnEditExit(C, FromQString(e->text()));
        });
        return e;
    }
    void Click(TKeysControl C) {
        if (!fQuiet && OnClick) OnClick(C);
    }

    void Build();
    void BuildList(QVBoxLayout* Outer);
    void BuildOptions(QVBoxLayout* Outer);
    void BuildExtended(QGridLayout* Grid);
    void BuildMenu();
    void ListSelectionChanged();

    QDialog* fDlg = nullptr;
    QTreeWidget* fList = nullptr;
    QComboBox* fCursors = nullptr;
    QButtonGroup* fRadio = nullptr;
    QGroupBox* fOptions = nullptr;
    // Both arrays are indexed by TKeysControl and start out null; Make fills the first and
    // BuildMenu the second. They do not own what they point to.
    std::array<QWidget*, kwControlCount> fWidgets{};
    std::array<QAction*, kwControlCount> fMenu{};
    bool fPairs = false;
    bool fReadOnly = false;
    // True while a Guard is alive. The handlers test it before they call a callback.
    bool fQuiet = false;
    bool fShown = false;
};

void QtKeysEditorWindow::Build() {
    fDlg = new QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint);
    fDlg->setWindowTitle(u"Keywords editor"_qs);
    QFont f(u"Arial"_qs);
    f.setPixelSize(14);
    fDlg->setFont(f);
    QPalette p = fDlg->palette();
    p.setColor(QPalette::Window, qt::ToQColor(14146969));
    fDlg->setPalette(p);
    fDlg->setAutoFillBackground(true);
    // Giving the layout the dialog as its parent installs it at once. BuildMenu needs that, as it
    // reaches the layout through fDlg->layout().
    auto* outer = new QVBoxLayout(fDlg);
    BuildMenu();
    BuildList(outer);
    BuildOptions(outer);
    // 464 x 522 unless the fonts at hand need more height for every control to show.
    fList->setMinimumHeight(120);
    // Comes after the list has its minimum height, because the size hint takes that into account.
    fDlg->setFixedSize(464, std::max(522, outer->sizeHint().height()));
    fDlg->setObjectName(u"DlgExtKeysEditor"_qs);
    // Each number has a widget or a menu entry, and whichever exists gets its name from the table.
    for (int c = 0; c < kwControlCount; ++c) {
        if (fWidgets[c]) fWidgets[c]->setObjectName(QLatin1String(ControlNames[c]));
        if (fMenu[c]) fMenu[c]->setObjectName(QLatin1String(ControlNames[c]));
    }
}

void QtKeysEditorWindow::BuildMenu() {
    auto* bar = new QMenuBar(fDlg);
    QMenu* file = bar->addMenu(u"&File"_qs);
    auto add = [&](TKeysControl C, const char16_t* Caption) {
        QAction* a = file->addAction(ToQString(Caption));
        fMenu[C] = a;
        QObject::connect(a, &QAction::triggered, [this, C] { Click(C); });
    };
    add(kwLoadText, u"&Load list (text)...");
    add(kwLoadIni, u"Load list and attributes (text)...");
    add(kwLoadKbn, u"Load list and attributes (binary)...");
    file->addSeparator();
    add(kwSaveText, u"Save list (text)...");
    add(kwSaveIni, u"Save list and attributes (text)...");
    add(kwSaveKbn, u"Save list and attributes (binary)...");
    // The layout keeps the menu bar above its contents and counts its height in the size hint.
    fDlg->layout()->setMenuBar(bar);
}

void QtKeysEditorWindow::BuildList(QVBoxLayout* Outer) {
    auto* title = Make(kwTitle, new QGroupBox(u"Keywords"_qs));
    auto* tl = new QVBoxLayout;
    tl->addWidget(Make(kwSelCount, new QLabel));
    fList = Make(kwList, new QTreeWidget);
    fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fList->setRootIsDecorated(false);
    fList->setHeaderHidden(true);
    // A click on an item that is already selected, or the edit key, starts editing in place.
    // SetPairMode and SetReadOnly turn this off.
    fList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tl->addWidget(fList);
    QObject::connect(fList, &QTreeWidget::itemSelectionChanged, [this] { ListSelectionChanged(); });
    // Both signals are needed, since with Ctrl held the focus can move while the selection stays
    // the same. One click may therefore report twice, and OnSelection has to bear being called
    // again with the same state.
    QObject::connect(fList, &QTreeWidget::currentItemChanged, [this] { ListSelectionChanged(); });
    QObject::connect(fList, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* it, int) {
        // Column 0 holds the keyword in the single mode, the one mode in which items can be edited
        // in place, so its text is what gets reported.
        if (!fQuiet && OnEdited) OnEdited(fList->indexOfTopLevelItem(it), FromQString(it->text(0)));
    });
    auto* watcher = new ListWatcher;
    // The list owns the watcher, so it lives as long as the list whose events it filters and needs
    // no deletion here.
    watcher->setParent(fList);
    watcher->Focus = [this](bool In) {
        if (!fQuiet && OnListFocus) OnListFocus(In);
    };
    watcher->F2 = [this] {
        QTreeWidgetItem* it = fList->currentItem();
        // False lets the key go on to the list: in the single mode that starts editing in place.
        // Only an F2 that has asked for a pair's keys is used up.
        if (!fPairs || fReadOnly || !it || !OnEditing) return false;
        OnEditing(fList->indexOfTopLevelItem(it));
        return true;
    };
    fList->installEventFilter(watcher);
    QObject::connect(fList, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* it, int) {
        if (fPairs && !fReadOnly && OnEditing) OnEditing(fList->indexOfTopLevelItem(it));
    });
    auto* hint =
        Make(kwHint, new QLabel(u"Click on a selected item to edit it, or press F2 to edit the focused one"_qs));
    hint->setWordWrap(true);
    hint->setStyleSheet(u"background-color: #ffffe1"_qs);
    tl->addWidget(hint);

    // The buttons stand in a column beside the list, which keeps the list tall.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    auto* ok = Button(kwOK, u"OK");
    ok->setDefault(true);
    // Button has already connected its own handler, and Qt calls handlers in the order they were
    // connected. OnClick with kwOK therefore runs before the dialog is accepted. The same holds
    // for Cancel.
    QObject::connect(ok, &QPushButton::clicked, fDlg, &QDialog::accept);
    auto* cancel = Button(kwCancel, u"Cancel");
    QObject::connect(cancel, &QPushButton::clicked, fDlg, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(8);
    buttons->addWidget(Button(kwInsert, u"Insert"));
    buttons->addWidget(Button(kwAdd, u"Add"));
    buttons->addWidget(Button(kwDelete, u"Delete"));
    // Starts disabled, as the list is still empty; SetEnabled turns it on later.
    W(kwDelete)->setEnabled(false);
    for (auto [c, caption] : {std::pair{kwMoveUp, u"Move up"}, std::pair{kwMoveDown, u"Move down"}}) {
        auto* b = Make(c, new QToolButton);
        b->setText(ToQString(caption));
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The copy in c = c is there because a lambda could not capture a structured binding by
        // name before C++20.
        QObject::connect(b, &QToolButton::clicked, [this, c = c] { Click(c); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* help = Button(kwHelp, u"Help");
    help->setToolTip(
        u"Click on this button for help with this window.\nWorks only if KestoMemo help is installed in your "
        "environment\n  (see Installation topic in help file)"_qs);
    buttons->addWidget(help);
    auto* row = new QHBoxLayout;
    row->addLayout(tl, 1);
    row->addLayout(buttons);
    // Installing the layout makes the group box the parent of the widgets placed in it so far,
    // including those in the nested layouts.
    title->setLayout(row);
    // The stretch of 1 gives spare height to the list, while the options below have a fixed height
    // policy.
    Outer->addWidget(title, 1);
}

void QtKeysEditorWindow::BuildOptions(QVBoxLayout* Outer) {
    fOptions = Make(kwOptions, new QGroupBox(u"Options for selected keywords"_qs));
    auto* g = new QGridLayout(fOptions);
    g->setVerticalSpacing(1);
    g->setContentsMargins(6, 2, 6, 2);
    g->addWidget(CheckBox(kwMatchCase, u" &Match case"), 0, 0);
    g->addWidget(CheckBox(kwWholeWords, u" &Whole words only"), 1, 0);
    g->addWidget(CheckBox(kwCrossPar, u"&Cross paragraphs"), 2, 0);
    // Built and registered but hidden, so SetVisible can bring it up when it is wanted.
    W(kwCrossPar)->hide();
    g->addWidget(CheckBox(kwBold, u" &Bold"), 0, 1);
    g->addWidget(CheckBox(kwItalic, u" &Italic"), 1, 1);
    g->addWidget(CheckBox(kwUnderline, u" &Underline"), 2, 1);
    g->addWidget(CheckBox(kwStrikeOut, u" &Strike out"), 0, 2);
    g->addWidget(CheckBox(kwHighlight, u" &Highlight"), 1, 2);
    g->addWidget(CheckBox(kwAltFont, u" &Alternate font"), 2, 2);
    int row = 3;
    // Makes one row for each colour, rows 3 and 4: the button that asks for the colour, the swatch
    // and the button that clears it. The context number then lands in row 5 and the mouse pointer
    // in row 6.
    for (auto [btn, sw, clr, caption] : {std::tuple{kwForegnd, kwForeSwatch, kwClearFore, u"For&eground..."},
                                         std::tuple{kwBackgnd, kwBackSwatch, kwClearBack, u"Back&ground..."}}) {
        g->addWidget(Button(btn, caption), row, 0);
        g->addWidget(Make(sw, new Swatch(fOptions)), row, 1);
        g->addWidget(Button(clr, u"Clear"), row, 2);
        ++row;
    }
    auto* ctx = new QLabel(u"Context &number"_qs);
    // Edit has to run before W(kwContext) is used below, as it is what creates and registers the
    // widget. The buddy lets the label's shortcut key move the focus into the edit.
    ctx->setBuddy(Edit(kwContext));
    g->addWidget(ctx, row, 0);
    g->addWidget(W(kwContext), row, 1);
    ++row;
    g->addWidget(Make(kwMouse, new QLabel(u"Mouse &pointer"_qs)), row, 0);
    fCursors = Make(kwCursors, new QComboBox);
    static_cast<QLabel*>(W(kwMouse))->setBuddy(fCursors);
    // The activated signal is sent when the user picks an entry, even the one already chosen, and
    // not when the program changes the index.
    QObject::connect(fCursors, &QComboBox::activated, [this](int) {
        if (!fQuiet && OnCursorChosen) OnCursorChosen(FromQString(fCursors->currentText()));
    });
    g->addWidget(fCursors, row, 1, 1, 2);
    ++row;
    // Added last, because BuildExtended puts its panel into the first free row of the grid, row 7
    // here.
    BuildExtended(g);
    fOptions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Outer->addWidget(fOptions);
}

void QtKeysEditorWindow::BuildExtended(QGridLayout* Grid) {
    // The extended options share one container, so SetCompact can take them all away by hiding a
    // single widget.
    auto* pan = Make(kwExtended, new QWidget);
    auto* g = new QGridLayout(pan);
    g->setContentsMargins(0, 0, 0, 0);
    auto* sc = new QLabel(u"S&cope "_qs);
    sc->setBuddy(Edit(kwScope));
    g->addWidget(sc, 0, 0);
    g->addWidget(W(kwScope), 0, 1);
    auto* pr = new QLabel(u"Priority &level"_qs);
    pr->setBuddy(Edit(kwPriority));
    g->addWidget(pr, 1, 0);
    g->addWidget(W(kwPriority), 1, 1);
    g->addWidget(CheckBox(kwCollapsible, u"Collapsible"), 2, 0);
    g->addWidget(CheckBox(kwEndAtDel, u"End at delimiter"), 2, 1);
    W(kwCollapsible)->hide();
    W(kwEndAtDel)->hide();
    auto* rg = Make(kwPosInfo, new QGroupBox(u" Positional dependency "_qs));
    auto* rl = new QVBoxLayout(rg);
    rl->setSpacing(0);
    rl->setContentsMargins(4, 0, 4, 0);
    fRadio = new QButtonGroup(rg);
    int id = 0;
    for (const char16_t* c : {u"None", u"First word of paragraph", u"First non blank item", u"Start of paragraph"}) {
        auto* r = new QRadioButton(ToQString(c));
        // The ids count up from 0 in the order of the captions: 0 for None up to 3 for Start of
        // paragraph. SetRadio and OnRadio use the same numbers, so a new caption in the middle
        // would shift their meaning.
        fRadio->addButton(r, id++);
        rl->addWidget(r);
    }
    QObject::connect(fRadio, &QButtonGroup::idClicked, [this](int i) {
        if (!fQuiet && OnRadio) OnRadio(i);
    });
    // The group box covers rows 0 to 3 of the third column. Row 3 is otherwise empty and takes up
    // the spare height, which keeps the three rows on the left close together.
    g->addWidget(rg, 0, 2, 4, 1);
    g->setRowStretch(3, 1);
    Grid->addWidget(pan, Grid->rowCount(), 0, 1, 3);
}

void QtKeysEditorWindow::ListSelectionChanged() {
    if (fQuiet || !OnSelection) return;
    // One flag for each row, in list order, and then the row with the focus. With four rows, rows
    // 1 and 3 selected and the focus on 3, the callback gets false, true, false, true and 3;
    // without a focused row it gets -1.
    std::vector<bool> sel(size_t(fList->topLevelItemCount()));
    for (int i = 0; i < fList->topLevelItemCount(); ++i) sel[size_t(i)] = fList->topLevelItem(i)->isSelected();
    OnSelection(sel, fList->currentItem() ? fList->indexOfTopLevelItem(fList->currentItem()) : -1);
}

}  // namespace

// The caller owns the window, and deleting it deletes the dialog as well. The constructor builds
// all the controls, so setters can be called straight away.
std::unique_ptr<TKeysEditorWindow> TKeysEditorWindow::Create() { return std::make_unique<QtKeysEditorWindow>(); }

}  // namespace kesto
