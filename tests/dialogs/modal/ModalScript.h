// Drives modal windows from inside their exec(): a script of steps run from the event loop,
// each once the window it works on is showing, and user input sent through the windows
// themselves (so a window that a modal one blocks does not get it).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kesto::testing_support {

// A visible top-level window with this object name, or null.
inline QWidget* TopLevel(const char* Name) {
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && W->objectName() == QLatin1String(Name)) return W;
    return nullptr;
}

// A widget or action by object name inside a top-level window; null when either is missing.
template <typename T>
T* Child(QWidget* Top, const char* Name) {
    return Top ? Top->findChild<T*>(QLatin1String(Name)) : nullptr;
}

// The running modal window when it is of this kind.
template <typename T>
T* ModalOf() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// A left click delivered to the widget's window as the user's would be: in the middle, or
// on the box of a check box or radio button (only the box and its caption take clicks).
inline void Click(QWidget* W) {
    ASSERT_NE(W, nullptr);
    QWidget* Top = W->window();
    const bool Box = qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W);
    const QPoint At = Box ? QPoint(6, W->height() / 2) : W->rect().center();
    QTest::mouseClick(Top->windowHandle(), Qt::LeftButton, {}, W->mapTo(Top, At));
}

// A key pressed in a window: shortcuts, then the widget with the keyboard.
inline void Key(QWidget* Top, Qt::Key K, Qt::KeyboardModifiers M = {}) {
    ASSERT_NE(Top, nullptr);
    QTest::keyClick(Top->windowHandle(), K, M);
}

// Characters typed into a window, one key each.
inline void Type(QWidget* Top, const char* Text) {
    ASSERT_NE(Top, nullptr);
    for (const char* c = Text; *c; ++c) QTest::keyClick(Top->windowHandle(), *c);
}

// Text typed into an edit field.
inline void TypeInto(QLineEdit* Edit, const QString& Text) {
    ASSERT_NE(Edit, nullptr);
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

class TModalScript {
public:
    using TReady = std::function<bool()>;
    using TAction = std::function<void()>;

    TModalScript() : fContext(std::make_unique<QObject>()) {}

    // Runs Action once the event loop runs and Ready holds (null: at once). The next step is
    // queued before Action runs, so it runs inside any modal window's loop that Action opens.
    TModalScript& Step(std::string What, TReady Ready, TAction Action) {
        fSteps.push_back({std::move(What), std::move(Ready), std::move(Action), 0});
        return *this;
    }
    TModalScript& Step(std::string What, TAction Action) { return Step(std::move(What), nullptr, std::move(Action)); }

    // Input that goes through shortcuts is delivered later: the step after it waits for its
    // effect with Ready.

    // Queues the first step; call it right before the window runs modally.
    // A last step of its own waits for the modal windows to close, so a script whose last
    // click did not close them fails instead of waiting for ever.
    void Start() {
        fScripted = fSteps.size();
        Step(
            "the modal windows close", [] { return QApplication::activeModalWidget() == nullptr; }, [] {});
        Schedule(0);
    }
    // Every step ran and none gave up waiting.
    bool Done() const { return !fAborted && fNext >= fScripted; }

    static TReady Showing(const char* Name) {
        return [Name] { return TopLevel(Name) != nullptr; };
    }
    // The window with this name is the one running modally (a box it opened has closed).
    static TReady ModalIs(const char* Name) {
        return [Name] {
            QWidget* M = QApplication::activeModalWidget();
            return M && M->objectName() == QLatin1String(Name);
        };
    }
    template <typename T>
    static TReady ModalIs() {
        return [] { return ModalOf<T>() != nullptr; };
    }

private:
    // A step whose window never comes is given up after this many turns of the event loop,
    // each after a millisecond's pause so the toolkit's own short timers can run; the modal
    // windows are then closed so the test goes on and reports it.
    static constexpr int MaxTurns = 2000;

    struct TStep {
        std::string What;
        TReady Ready;
        TAction Action;
        int Turns;
    };

    void Schedule(size_t Index, int PauseMs = 0) {
        QTimer::singleShot(PauseMs, fContext.get(), [this, Index] { Run(Index); });
    }

    void Run(size_t Index) {
        if (fAborted) return;
        // A step's action may turn the event loop without opening a window (a focus change,
        // a repaint): the next step waits for it to end unless it opened a modal window.
        if (!fRunning.empty() && QApplication::activeModalWidget() == fRunning.back()) return Schedule(Index, 1);
        TStep& S = fSteps[Index];
        if (S.Ready && !S.Ready()) {
            if (++S.Turns <= MaxTurns) return Schedule(Index, 1);
            ADD_FAILURE() << "step \"" << S.What << "\" never became ready";
            return Abort();
        }
        SCOPED_TRACE(S.What);
        fNext = Index + 1;
        if (fNext < fSteps.size()) Schedule(fNext);
        fRunning.push_back(QApplication::activeModalWidget());
        S.Action();
        fRunning.pop_back();
    }

    void Abort() {
        fAborted = true;
        for (int i = 0; i < 10; ++i) {
            QWidget* M = QApplication::activeModalWidget();
            if (!M) break;
            if (auto* D = qobject_cast<QDialog*>(M))
                D->done(QDialog::Rejected);
            else
                M->close();
        }
    }

    std::vector<TStep> fSteps;
    size_t fNext = 0;
    size_t fScripted = 0;
    std::vector<QWidget*> fRunning;  // the modal window when each running action began
    bool fAborted = false;
    std::unique_ptr<QObject> fContext;  // pending steps go with the script
};

}  // namespace kesto::testing_support
