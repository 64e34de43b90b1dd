// The input method through Qt's own events and queries: committed text is typed at the
// caret, the pre-edit text shows at the caret until it is replaced, and the queries answer
// the caret's rectangle, the font and the text around the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QRect>
#include <QWidget>
#include <memory>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/qt/QtInterop.h"

namespace kesto::imetest {
namespace {

class InputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(600, 400);
        Memo = std::make_unique<TKestoMemo>(nullptr);
        Memo->SetUpdateMode(umImmediate);
        Memo->SetScrollBars(ssNone);
        Memo->Font()->SetName(u"DejaVu Sans Mono");
        Memo->Font()->SetSize(12);
        Memo->SetScrollTime(0);
        qt::SetParentWidget(Memo.get(), Top.get());
        Memo->SetBounds(10, 10, 400, 300);
        Memo->HandleNeeded();
        Top->show();
        Application->ProcessMessages();
        Client = qt::ClientWidget(Memo.get());
        Memo->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override {
        Memo.reset();
        Top.reset();
    }
    void Commit(const QString& Text) {
        QInputMethodEvent E;
        E.setCommitString(Text);
        QApplication::sendEvent(Client, &E);
    }
    void Preedit(const QString& Text) {
        QInputMethodEvent E(Text, {});
        QApplication::sendEvent(Client, &E);
    }
    void Replace(const QString& Text, int From, int Length) {
        QInputMethodEvent E;
        E.setCommitString(Text, From, Length);
        QApplication::sendEvent(Client, &E);
    }
    QString Query(Qt::InputMethodQuery Q) { return Client->inputMethodQuery(Q).toString(); }
    QRect CaretQuery() { return Client->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }
    std::unique_ptr<QWidget> Top;
    std::unique_ptr<TKestoMemo> Memo;
    QWidget* Client = nullptr;
};

TEST_F(InputMethod, CommittedTextIsTypedAtTheCaret) {
    struct {
        const char* Utf8;
        const char16_t* Expected;
    } Cases[] = {
        {"x", u"axb"},
        {"\xF0\x9F\x98\x80", u"a\U0001F600b"},  // a surrogate pair
        {"\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE5\xBE\x88\xE9\x95\xBF\xE7\x9A\x84\xE4\xB8\xAD"
         "\xE6\x96\x87\xE7\x9F\xAD\xE8\xAF\xAD",
         u"a\u8FD9\u662F\u4E00\u4E2A\u5F88\u957F\u7684\u4E2D\u6587\u77ED\u8BEDb"},
    };
    for (const auto& c : Cases) {
        Memo->SetText(u"ab");
        Memo->SetSelStart(1);
        const QString T = QString::fromUtf8(c.Utf8);
        Commit(T);
        EXPECT_EQ(Memo->Text(), c.Expected) << c.Utf8;
        EXPECT_EQ(Memo->SelStart(), 1 + int32_t(T.size())) << c.Utf8;
        EXPECT_EQ(Memo->SelLength(), 0);
    }
}

TEST_F(InputMethod, CommittedTextReplacesTheSelectionAndUndoesLikeTyping) {
    Memo->SetText(u"one two");
    Memo->SetSelStart(4);
    Memo->SetSelLength(3);
    Commit(QString::fromUtf8("\xE4\xB8\xA4"));
    EXPECT_EQ(Memo->Text(), u"one \u4E24");
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), u"one two");
}

TEST_F(InputMethod, PreeditIsShownAtTheCaretThenReplacedByTheCommit) {
    Memo->SetText(u"ab");
    Memo->SetSelStart(1);
    Application->ProcessMessages();
    const QImage Before = Client->grab().toImage();
    Preedit(QStringLiteral("ni"));
    Application->ProcessMessages();
    const QImage During = Client->grab().toImage();
    EXPECT_EQ(Memo->Text(), u"ab");  // nothing is in the text while composing
    // The pre-edit text changed the pixels right of the caret, within its line.
    const QRect R = CaretQuery();
    int Changed = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x < R.left() + 40 && x < Before.width(); ++x)
            if (Before.pixel(x, y) != During.pixel(x, y)) ++Changed;
    EXPECT_GT(Changed, 10);
    Commit(QString::fromUtf8("\xE4\xBD\xA0"));
    Application->ProcessMessages();
    EXPECT_EQ(Memo->Text(), u"a\u4F60b");
}

TEST_F(InputMethod, CursorRectangleIsTheCaretInWidgetCoordinates) {
    const String Long(300, u'w');
    for (bool Wrap : {false, true}) {
        Memo->SetWordWrap(Wrap);
        Memo->SetText(u"first\r\n" + Long);
        Application->ProcessMessages();
        // The start of the second paragraph: one line down, at the left margin.
        Memo->SetSelStart(7);
        Application->ProcessMessages();
        const QRect A = CaretQuery();
        EXPECT_EQ(A.top(), Memo->LineHeight()) << Wrap;
        EXPECT_EQ(A.height(), Memo->LineHeight()) << Wrap;
        EXPECT_EQ(A.left(), Memo->CaretX()) << Wrap;
        // 60 characters on: the same line without wrap; with wrap, a later line whenever
        // the window holds fewer than 60 columns.
        Memo->SetSelStart(7 + 60);
        Memo->ScrollInView();  // without wrap the text scrolls sideways: still widget coordinates
        Application->ProcessMessages();
        const QRect B = CaretQuery();
        EXPECT_EQ(B.left(), Memo->CaretX()) << Wrap;
        EXPECT_EQ(B.top(), Memo->CaretY()) << Wrap;
        const int Cols = Memo->ClientWidth() / std::max(1, Memo->SpaceWidth());
        if (!Wrap || Cols > 60)
            EXPECT_EQ(B.top(), A.top()) << Wrap;
        else
            EXPECT_GT(B.top(), A.top()) << Wrap;
        EXPECT_GE(B.left(), 0) << Wrap;
        EXPECT_LT(B.right(), Client->width() + Memo->SpaceWidth()) << Wrap;
    }
}

TEST_F(InputMethod, TheCaretIsAnsweredAlsoWithoutTheFocus) {
    Memo->SetText(u"first\r\nsecond");
    Memo->SetSelStart(10);
    Application->ProcessMessages();
    const QRect Focused = CaretQuery();
    QWidget Other(Top.get());
    Other.setFocusPolicy(Qt::StrongFocus);
    Other.setGeometry(450, 10, 50, 30);
    Other.show();
    Other.setFocus();
    Application->ProcessMessages();
    ASSERT_FALSE(Memo->Focused());
    EXPECT_EQ(CaretQuery(), Focused);
    EXPECT_EQ(Focused.top(), Memo->LineHeight());
}

TEST_F(InputMethod, SurroundingTextAndFont) {
    Memo->SetText(u"first\r\nsecond line");
    Memo->SetSelStart(14);
    Memo->SetSelLength(-3);
    EXPECT_EQ(Client->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("second line"));
    EXPECT_EQ(Client->inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
    EXPECT_EQ(Client->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 4);
    EXPECT_EQ(Client->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("nd "));
    const QFont F = Client->inputMethodQuery(Qt::ImFont).value<QFont>();
    EXPECT_EQ(F.family(), QStringLiteral("DejaVu Sans Mono"));
}

// The text around the caret that an input method replaces: offsets relative to the caret in
// UTF-16 units, clamped to the caret's paragraph, never half a surrogate pair; what the
// queries answer afterwards is the text as it now is.
TEST_F(InputMethod, ReplacingTheTextAroundTheCaret) {
    const struct {
        const char16_t* Par;  // the second paragraph
        int32_t Caret;        // in it
        int From, Length;
        const char* Commit;
        const char16_t* Expected;
        int32_t ExpectedCaret;
    } Cases[] = {
        {u"hello world", 5, -5, 5, "HI", u"HI world", 2},     // re-converted word
        {u"hello world", 5, -2, 2, "", u"hel world", 3},      // deleted before the caret
        {u"hello world", 5, 0, 3, "", u"hellorld", 5},        // deleted after it
        {u"hello world", 5, 2, 0, "Z", u"hello wZorld", 8},   // inserted beside it
        {u"hello world", 5, -100, 200, "X", u"X", 1},         // clamped to the paragraph
        {u"hello world", 5, 100, 4, "", u"hello world", 11},  // nothing there to delete
        {u"hello world", 5, -1, -3, "", u"hello world", 4},   // a negative length deletes nothing
        {u"a\U0001F600b", 3, -1, 1, "", u"ab", 1},            // the whole pair goes
        {u"a\U0001F600b", 1, 0, 1, "y", u"ayb", 2},           // ... also from its start
        {u"\u4F60\u597D", 2, -2, 2, "\xE4\xBD\xA0\xE4\xBB\xAC", u"\u4F60\u4EEC", 2},
    };
    for (const auto& c : Cases) {
        const String Par(c.Par);
        Memo->SetText(u"first\r\n" + Par + u"\r\nlast");
        Memo->SetSelStart(7 + c.Caret);
        Replace(QString::fromUtf8(c.Commit), c.From, c.Length);
        const String Expected(c.Expected);
        EXPECT_EQ(Memo->Text(), u"first\r\n" + Expected + u"\r\nlast") << c.From << " " << c.Length;
        EXPECT_EQ(Memo->SelStart(), 7 + c.ExpectedCaret) << c.From << " " << c.Length;
        EXPECT_EQ(Memo->SelLength(), 0);
        const QString Q = QString::fromStdU16String(Expected);
        EXPECT_EQ(Query(Qt::ImSurroundingText), Q);
        EXPECT_EQ(Client->inputMethodQuery(Qt::ImCursorPosition).toInt(), c.ExpectedCaret);
        EXPECT_EQ(Query(Qt::ImTextBeforeCursor), Q.left(c.ExpectedCaret));
        EXPECT_EQ(Query(Qt::ImTextAfterCursor), Q.mid(c.ExpectedCaret));
        // What changed undoes in one step.
        Memo->Undo();
        EXPECT_EQ(Memo->Text(), u"first\r\n" + Par + u"\r\nlast") << c.From << " " << c.Length;
    }
}

TEST_F(InputMethod, APreeditThatReplacesTheTextBeforeTheCaretDeletesItFirst) {
    Memo->SetText(u"abc");
    Memo->SetSelStart(3);
    QInputMethodEvent E(QStringLiteral("ni"), {});
    E.setCommitString(QString(), -1, 1);
    QApplication::sendEvent(Client, &E);
    EXPECT_EQ(Memo->Text(), u"ab");
    EXPECT_EQ(Query(Qt::ImSurroundingText), QStringLiteral("ab"));
    Commit(QString::fromUtf8("\xE4\xBD\xA0"));
    EXPECT_EQ(Memo->Text(), u"ab\u4F60");
}

TEST_F(InputMethod, ReplacingKeepsAReadOnlyTextAndWorksWhenTypingKeepsBlocks) {
    Memo->SetText(u"hello world");
    Memo->SetSelStart(5);
    Memo->SetReadOnly(true);
    Replace(QString(), -5, 5);
    Replace(QStringLiteral("HI"), -5, 5);
    EXPECT_EQ(Memo->Text(), u"hello world");
    Memo->SetReadOnly(false);
    Memo->SetOptions(Memo->Options() + TKestoMemoOptions{ksoNoOverwriteBlocks});
    Memo->SetSelStart(5);
    Replace(QStringLiteral("HI"), -5, 5);
    EXPECT_EQ(Memo->Text(), u"HI world");
    EXPECT_EQ(Memo->SelStart(), 2);
}

}  // namespace
}  // namespace kesto::imetest
