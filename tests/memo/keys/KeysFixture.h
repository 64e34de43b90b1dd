// Helpers of the keyboard and mouse tests: a control in a shown Qt widget, driven by
// synthetic Qt events, and a compact text form of its text, caret and selection.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/qt/QtInterop.h"

namespace kesto::keystest {

// The control with its virtual columns open to the tests.
class TKeyMemo : public TKestoMemo {
  public:
    TKeyMemo() : TKestoMemo(nullptr) {}
    ~TKeyMemo() override { DestroyHandle(); }
    void SetExtraCols(int N) { fExtraCols.assign(size_t(N), u' '); }
    bool ReceivedKeyUp() const { return fReceivedKeyUp; }
};

// The state as text: '|' is the caret, '^' the other end of the selection, one '`' per
// virtual column after the caret, '\n' a paragraph break (CR LF in the control).
inline std::u16string Markup(TKeyMemo& m) {
    const String T = m.Text();
    const int32_t Caret = m.SelStart();
    const int32_t Anchor = Caret + m.SelLength();
    std::u16string R;
    for (int32_t i = 0; i <= int32_t(T.size()); ++i) {
        if (i == Anchor && Anchor != Caret) R += u'^';
        if (i == Caret) {
            R += u'|';
            R.append(m.ExtraCols().size(), u'`');
        }
        if (i == int32_t(T.size())) break;
        const Char c = T[size_t(i)];
        if (c == u'\r' && i + 1 < int32_t(T.size()) && T[size_t(i) + 1] == u'\n') {
            R += u'\n';
            ++i;
            continue;
        }
        R += c;
    }
    return R;
}

// Sets text, caret, selection and virtual columns from the markup above.
inline void SetMarkup(TKeyMemo& m, const std::u16string& M) {
    String T;
    int32_t Caret = -1, Anchor = -1, Extra = 0;
    for (char16_t c : M) {
        if (c == u'|')
            Caret = int32_t(T.size());
        else if (c == u'^')
            Anchor = int32_t(T.size());
        else if (c == u'`')
            ++Extra;
        else if (c == u'\n')
            T += u"\r\n";
        else
            T += c;
    }
    m.SetText(T);
    m.SetSelStart(Caret);
    if (Anchor >= 0) m.SetSelLength(Anchor - Caret);
    if (Extra) m.SetExtraCols(Extra);
}

inline std::string Utf8(const std::u16string& S) {
    return StringToUtf8(String(S.begin(), S.end()));
}

class KeysFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(600, 400);
        Memo = std::make_unique<TKeyMemo>();
        Memo->SetUpdateMode(umImmediate);
        Memo->SetScrollBars(ssNone);
        Memo->SetBorderStyle(bsNone);
        Memo->Font()->SetName(u"DejaVu Sans Mono");
        Memo->Font()->SetSize(12);
        Memo->SetScrollTime(0);
        qt::SetParentWidget(Memo.get(), Top.get());
        Memo->SetBounds(0, 0, 500, 300);
        Memo->HandleNeeded();
        Top->show();
        Application->ProcessMessages();
        Client = qt::ClientWidget(Memo.get());
    }
    void TearDown() override {
        Memo.reset();
        Top.reset();
    }
    // Text area exactly Cols fixed-pitch columns wide.
    void SetColumns(int Cols) {
        const int W = Memo->LeftMargin() + Memo->RightMargin() + Cols * Memo->SpaceWidth() +
                      Memo->SpaceWidth() / 2;
        Memo->SetBounds(0, 0, W, 300);
        Application->ProcessMessages();
    }
    void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString()) {
        QKeyEvent Down(QEvent::KeyPress, K, Mods, Text);
        QApplication::sendEvent(Client, &Down);
        QKeyEvent Up(QEvent::KeyRelease, K, Mods, Text);
        QApplication::sendEvent(Client, &Up);
    }
    void Mouse(QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Bs,
               Qt::KeyboardModifiers M = {}) {
        QMouseEvent E(T, QPointF(P), QPointF(Client->mapToGlobal(P)), B, Bs, M);
        QApplication::sendEvent(Client, &E);
    }
    std::unique_ptr<QWidget> Top;
    std::unique_ptr<TKeyMemo> Memo;
    QWidget* Client = nullptr;
};

}  // namespace kesto::keystest
