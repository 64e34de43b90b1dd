// The focused target of the actions on Qt: one of our controls, or Qt's own text fields
// (QLineEdit, QPlainTextEdit, QTextEdit) through a TNativeEdit wrapper kept while the widget
// lives, with one search and replace for all three; and the focus-change hooks that keep
// action lists up to date.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/controls/Actions.h"
#include "platform/controls/WindowServices.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtInterop.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// The code point that ends just before i, or starts at i.
char32_t PointBefore(const QString& T, qsizetype i) {
    if (i >= 2 && T[i - 1].isLowSurrogate() && T[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(T[i - 2], T[i - 1]);
    return T[i - 1].unicode();
}
char32_t PointAt(const QString& T, qsizetype i) {
    if (i + 1 < T.size() && T[i].isHighSurrogate() && T[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(T[i], T[i + 1]);
    return T[i].unicode();
}

// A field's text while it is searched and replaced in: the text as the field shows it (a
// text document's paragraphs end in one character, which no match crosses), the selection,
// and the replacements made, each in the text as it was when it was made.
struct TFieldText {
    struct TEdit {
        qsizetype Start, Length;
        QString Text;
    };
    QString Text;
    qsizetype SelA = 0, SelB = 0;  // SelA <= SelB
    std::vector<TEdit> Edits;

    QString What;
    Qt::CaseSensitivity Case = Qt::CaseInsensitive;
    bool Down = true, Whole = false;

    void Prepare(const String& FindText, TFindOptions O) {
        What = ToQString(FindText);
        Case = O.Contains(frMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        Down = O.Contains(frDown);
        Whole = O.Contains(frWholeWord);
    }
    bool Searchable() const {
        if (What.isEmpty()) return false;
        for (QChar c : What)
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) return false;
        return true;
    }
    bool WholeAt(qsizetype i) const {
        const qsizetype e = i + What.size();
        return (i == 0 || !QChar::isLetterOrNumber(PointBefore(Text, i))) &&
               (e == Text.size() || !QChar::isLetterOrNumber(PointAt(Text, e)));
    }
    // The first match at or after From going down; the last one starting at or before From
    // going up.
    qsizetype Search(qsizetype From) const {
        if (!Searchable()) return -1;
        if (Down) {
            for (qsizetype i = Text.indexOf(What, From, Case); i >= 0; i = Text.indexOf(What, i + 1, Case))
                if (!Whole || WholeAt(i)) return i;
            return -1;
        }
        for (qsizetype i = From < 0 ? -1 : Text.lastIndexOf(What, From, Case); i >= 0;
             i = i == 0 ? -1 : Text.lastIndexOf(What, i - 1, Case))
            if (!Whole || WholeAt(i)) return i;
        return -1;
    }
    bool Select(qsizetype i) {
        if (i < 0) return false;
        SelA = i;
        SelB = i + What.size();
        return true;
    }
    // From the selection, or over the whole text.
    bool Find(bool Global) {
        if (Down) return Select(Search(Global ? 0 : SelB));
        return Select(Search(Global ? Text.size() - What.size() : SelA - 1));
    }
    // Wholly beyond Bound, the side of the last replacement the search goes on from.
    bool FindBeyond(qsizetype Bound) { return Select(Search(Down ? Bound : Bound - What.size())); }
    bool SelectionMatches() const {
        return SelB - SelA == What.size() && Searchable() &&
               QStringView(Text).mid(SelA, SelB - SelA).compare(What, Case) == 0 && (!Whole || WholeAt(SelA));
    }
    // Replaces the selection; the caret goes beside it on the side the search goes on from.
    qsizetype ReplaceSelection(const QString& With) {
        Edits.push_back(TEdit{SelA, SelB - SelA, With});
        Text.replace(SelA, SelB - SelA, With);
        SelA = SelB = Down ? SelA + With.size() : SelA;
        return SelA;
    }
};

// The replace step, on the field's text: as the control's own replace, every search after a
// replacement starts beside it, so that a replacement holding the find text is never found
// anew and Replace All always ends.
TReplaceOutcome ReplaceIn(TFieldText& F, const QString& With, bool All, bool Global) {
    TReplaceOutcome R;
    if (!F.Searchable()) return R;
    qsizetype Bound = -1;
    if (F.SelectionMatches()) {
        Bound = F.ReplaceSelection(With);
        ++R.Replaced;
        if (!All) {
            R.Found = F.Find(false);
            return R;
        }
    }
    R.Found = Bound < 0 ? F.Find(Global) : F.FindBeyond(Bound);
    while (R.Found) {
        Bound = F.ReplaceSelection(With);
        ++R.Replaced;
        if (!All) break;
        R.Found = F.FindBeyond(Bound);
    }
    return R;
}

// The search and replace of Qt's text fields, on their text; a field reads and writes it.
class TQtTextField : public TNativeEdit {
public:
    bool Find(const String& Text, TFindOptions O, bool Global) override {
        TFieldText F = Read();
        F.Prepare(Text, O);
        if (!F.Find(Global)) return false;
        ShowSelection(F.SelA, F.SelB);
        return true;
    }
    TReplaceOutcome Replace(const String& FindText, const String& ReplaceText, TFindOptions O, bool Global) override {
        TReplaceOutcome R;
        if (ReadOnly()) {
            R.Refused = true;
            return R;
        }
        TFieldText F = Read();
        F.Prepare(FindText, O);
        R = ReplaceIn(F, ToQString(ReplaceText), O.Contains(frReplaceAll), Global);
        if (!F.Edits.empty()) Write(F);
        ShowSelection(F.SelA, F.SelB);
        return R;
    }

protected:
    virtual TFieldText Read() = 0;
    // Makes the field's text F's, as one step of its undo history.
    virtual void Write(const TFieldText& F) = 0;
    virtual void ShowSelection(qsizetype a, qsizetype b) = 0;
};

class TLineEdit final : public TQtTextField {
public:
    explicit TLineEdit(QLineEdit* E) : fE(E) {}
    bool Focused() override { return fE && fE->hasFocus(); }
    bool ReadOnly() override { return fE->isReadOnly(); }
    bool HasSelection() override { return fE->hasSelectedText(); }
    bool HasText() override { return !fE->text().isEmpty(); }
    bool CanUndo() override { return fE->isUndoAvailable(); }
    bool CanRedo() override { return fE->isRedoAvailable(); }
    void Cut() override { fE->cut(); }
    void Copy() override { fE->copy(); }
    void Paste() override { fE->paste(); }
    void SelectAll() override { fE->selectAll(); }
    void Delete() override { fE->del(); }
    void Undo() override { fE->undo(); }
    void Redo() override { fE->redo(); }

protected:
    TFieldText Read() override {
        TFieldText F;
        F.Text = fE->text();
        F.SelA = F.SelB = fE->cursorPosition();
        if (fE->hasSelectedText()) {
            F.SelA = fE->selectionStart();
            F.SelB = F.SelA + fE->selectedText().size();
        }
        return F;
    }
    void Write(const TFieldText& F) override {
        // The field undoes one insertion over a selection in one step: replace the one
        // stretch in which the old and the new text differ.
        const QString Old = fE->text();
        const qsizetype Most = std::min(Old.size(), F.Text.size());
        qsizetype p = 0, q = 0;
        while (p < Most && Old[p] == F.Text[p]) ++p;
        while (q < Most - p && Old[Old.size() - 1 - q] == F.Text[F.Text.size() - 1 - q]) ++q;
        fE->setSelection(int(p), int(Old.size() - p - q));
        fE->insert(F.Text.mid(p, F.Text.size() - p - q));
    }
    void ShowSelection(qsizetype a, qsizetype b) override {
        if (b > a)
            fE->setSelection(int(a), int(b - a));
        else
            fE->setCursorPosition(int(a));
    }

private:
    QPointer<QLineEdit> fE;
};

// QPlainTextEdit and QTextEdit share these operations.
template <class W>
class TTextEdit final : public TQtTextField {
public:
    explicit TTextEdit(W* E) : fE(E) {}
    bool Focused() override { return fE && fE->hasFocus(); }
    bool ReadOnly() override { return fE->isReadOnly(); }
    bool HasSelection() override { return fE->textCursor().hasSelection(); }
    bool HasText() override { return !fE->document()->isEmpty(); }
    bool CanUndo() override { return fE->document()->isUndoAvailable(); }
    bool CanRedo() override { return fE->document()->isRedoAvailable(); }
    void Cut() override { fE->cut(); }
    void Copy() override { fE->copy(); }
    void Paste() override { fE->paste(); }
    void SelectAll() override { fE->selectAll(); }
    void Delete() override {
        if (!fE->isReadOnly()) fE->textCursor().removeSelectedText();
    }
    void Undo() override { fE->undo(); }
    void Redo() override { fE->redo(); }

protected:
    TFieldText Read() override {
        // The plain text has one character for every position of the document.
        TFieldText F;
        F.Text = fE->document()->toPlainText();
        const QTextCursor C = fE->textCursor();
        F.SelA = C.selectionStart();
        F.SelB = C.selectionEnd();
        return F;
    }
    void Write(const TFieldText& F) override {
        // One edit block: one step of the document's undo history. Each replacement keeps
        // the format of the text it replaces.
        QTextCursor C(fE->document());
        C.beginEditBlock();
        for (const TFieldText::TEdit& E : F.Edits) {
            C.setPosition(int(E.Start));
            C.setPosition(int(E.Start + E.Length), QTextCursor::KeepAnchor);
            C.insertText(E.Text);
        }
        C.endEditBlock();
    }
    void ShowSelection(qsizetype a, qsizetype b) override {
        QTextCursor C(fE->document());
        C.setPosition(int(a));
        C.setPosition(int(b), QTextCursor::KeepAnchor);
        fE->setTextCursor(C);
    }

private:
    QPointer<W> fE;
};

std::map<QWidget*, std::unique_ptr<TNativeEdit>>& Wrappers() {
    static std::map<QWidget*, std::unique_ptr<TNativeEdit>> M;
    return M;
}

std::unique_ptr<TNativeEdit> MakeWrapper(QWidget* W) {
    if (auto* L = qobject_cast<QLineEdit*>(W)) return std::make_unique<TLineEdit>(L);
    if (auto* P = qobject_cast<QPlainTextEdit*>(W)) return std::make_unique<TTextEdit<QPlainTextEdit>>(P);
    if (auto* T = qobject_cast<QTextEdit*>(W)) return std::make_unique<TTextEdit<QTextEdit>>(T);
    return nullptr;
}

// A text edit's focus may sit on its viewport.
TNativeEdit* NativeEditOf(QWidget* Focus) {
    for (QWidget* W = Focus; W; W = W->parentWidget()) {
        auto& M = Wrappers();
        auto It = M.find(W);
        if (It != M.end()) return It->second.get();
        std::unique_ptr<TNativeEdit> E = MakeWrapper(W);
        if (E) {
            TNativeEdit* R = E.get();
            M.emplace(W, std::move(E));
            QObject::connect(W, &QObject::destroyed, [W] { Wrappers().erase(W); });
            return R;
        }
        if (W != Focus) break;
    }
    return nullptr;
}

struct THook {
    QMetaObject::Connection Connection;
    std::shared_ptr<std::function<void()>> Call;
};

std::map<int32_t, THook>& Hooks() {
    static std::map<int32_t, THook> M;
    return M;
}

}  // namespace

TObject* FocusedActionTarget() {
    if (!qt::ApplicationExists()) return nullptr;
    QWidget* W = QApplication::focusWidget();
    if (!W) return nullptr;
    if (HWND H = qt::WidgetHandle(W))
        if (TWinControl* C = FindControl(H)) return C;
    return NativeEditOf(W);
}

int32_t AddFocusChangeHook(std::function<void()> Hook) {
    static int32_t Next = 0;
    QApplication* App = qt::EnsureApplication();
    const int32_t Id = ++Next;
    auto Call = std::make_shared<std::function<void()>>(std::move(Hook));
    // Run once the focus events have been delivered, so that the controls know their new
    // focus state; a hook removed meanwhile is not called.
    std::weak_ptr<std::function<void()>> Weak = Call;
    auto Conn = QObject::connect(App, &QApplication::focusChanged, [Weak](QWidget*, QWidget*) {
        QTimer::singleShot(0, [Weak] {
            if (auto C = Weak.lock()) (*C)();
        });
    });
    Hooks()[Id] = THook{Conn, Call};
    return Id;
}

void RemoveFocusChangeHook(int32_t Id) {
    auto It = Hooks().find(Id);
    if (It == Hooks().end()) return;
    QObject::disconnect(It->second.Connection);
    Hooks().erase(It);
}

}  // namespace kesto
