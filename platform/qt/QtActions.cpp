// The focused target of the actions on Qt: one of our controls, or Qt's own text fields
// (QLineEdit, QPlainTextEdit, QTextEdit) through a TNativeEdit wrapper kept while the widget
// lives; and the focus-change hooks that keep action lists up to date.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/controls/Actions.h"
#include "platform/controls/WindowServices.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtInterop.h"

namespace kesto {

namespace {

class TLineEdit final : public TNativeEdit {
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
    bool Find(const String& Text, TFindOptions O) override {
        if (Text.empty()) return false;
        const QString T = fE->text(), W = ToQ(Text);
        const Qt::CaseSensitivity CS = O.Contains(frMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const bool Down = O.Contains(frDown);
        qsizetype From = Down ? fE->cursorPosition() : fE->cursorPosition() - 1;
        if (!Down && fE->hasSelectedText()) From = fE->selectionStart() - 1;
        for (qsizetype i = Down ? T.indexOf(W, From, CS) : (From < 0 ? -1 : T.lastIndexOf(W, From, CS)); i >= 0;
             i = Down ? T.indexOf(W, i + 1, CS) : (i == 0 ? -1 : T.lastIndexOf(W, i - 1, CS))) {
            const qsizetype e = i + W.size();
            const bool Whole = (i == 0 || !T[i - 1].isLetterOrNumber()) && (e == T.size() || !T[e].isLetterOrNumber());
            if (O.Contains(frWholeWord) && !Whole) continue;
            fE->setSelection(int(i), int(W.size()));
            return true;
        }
        return false;
    }

private:
    static QString ToQ(const String& S) { return QString::fromUtf16(S.data(), qsizetype(S.size())); }
    QPointer<QLineEdit> fE;
};

// QPlainTextEdit and QTextEdit share these operations.
template <class W>
class TTextEdit final : public TNativeEdit {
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
    bool Find(const String& Text, TFindOptions O) override {
        if (Text.empty()) return false;
        QTextDocument::FindFlags F;
        if (O.Contains(frMatchCase)) F |= QTextDocument::FindCaseSensitively;
        if (O.Contains(frWholeWord)) F |= QTextDocument::FindWholeWords;
        if (!O.Contains(frDown)) F |= QTextDocument::FindBackward;
        const QTextCursor C =
            fE->document()->find(QString::fromUtf16(Text.data(), qsizetype(Text.size())), fE->textCursor(), F);
        if (C.isNull()) return false;
        fE->setTextCursor(C);
        return true;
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
