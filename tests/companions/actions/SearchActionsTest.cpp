// The search actions on a focused control and on a QLineEdit: the dialog's find and replace
// events search and replace the target, find first starts over the whole text, find next
// repeats the linked find, and a failed search shows the not-found message once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <vector>

#include "companions/ksActions.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/qt/QtInterop.h"

namespace kesto::searchtest {
namespace {

class SearchActions : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(500, 300);
        M = std::make_unique<TKestoMemo>(nullptr);
        qt::SetParentWidget(M.get(), Top.get());
        M->SetBounds(10, 10, 300, 200);
        M->HandleNeeded();
        Line = new QLineEdit(Top.get());
        Line->setGeometry(10, 230, 200, 30);
        Top->show();
        QApplication::setActiveWindow(Top.get());
        M->SetText(u"cat dog cat\r\nCat");
        M->SetSelStart(4);
        M->SetFocus();
        Application->ProcessMessages();
        SetShowMessageHook([this](const String& S) { Messages.push_back(S); });
    }
    void TearDown() override {
        SetShowMessageHook(nullptr);
        M.reset();
        Top.reset();
    }
    int32_t SelFrom() const { return std::min(M->SelStart(), M->SelStart() + M->SelLength()); }
    std::unique_ptr<QWidget> Top;
    std::unique_ptr<TKestoMemo> M;
    QLineEdit* Line = nullptr;
    std::vector<String> Messages;
};

TEST_F(SearchActions, CaptionsAndCategories) {
    TksSearchFind F(nullptr);
    TksSearchFindFirst FF(nullptr);
    TksSearchFindNext FN(nullptr);
    TksSearchReplace R(nullptr);
    EXPECT_EQ(F.Caption(), u"&Find");
    EXPECT_EQ(FF.Caption(), u"Find f&irst");
    EXPECT_EQ(FN.Caption(), u"Find &Next");
    EXPECT_EQ(R.Caption(), u"&Replace");
    for (TBasicAction* A : std::initializer_list<TBasicAction*>{&F, &FF, &FN, &R}) EXPECT_EQ(A->Category(), u"Search");
}

TEST_F(SearchActions, FindFromTheCaretThenNotFound) {
    TksSearchFind F(nullptr);
    F.Update();
    ASSERT_TRUE(F.Enabled());
    ASSERT_TRUE(F.Execute());
    EXPECT_TRUE(F.Dialog()->Showing());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown, frMatchCase});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(SelFrom(), 8);
    F.Dialog()->ClickFindNext();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], u"Search string \"cat\" not found");
    EXPECT_EQ(SelFrom(), 8);
}

TEST_F(SearchActions, FindFirstSearchesTheWholeText) {
    TksSearchFindFirst F(nullptr);
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(SelFrom(), 0);
}

TEST_F(SearchActions, FindNextRepeatsTheLinkedFindOnly) {
    TksSearchFindNext Next(nullptr);
    EXPECT_FALSE(Next.Execute());
    TksSearchFind F(nullptr);
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    ASSERT_EQ(SelFrom(), 8);
    Next.SetSearchFind(&F);
    Next.Update();
    EXPECT_TRUE(Next.Execute());
    EXPECT_EQ(SelFrom(), 13);  // "Cat": the case does not matter
}

TEST_F(SearchActions, ReplaceAllThroughTheDialog) {
    TksSearchReplace R(nullptr);
    R.Update();
    ASSERT_TRUE(R.Enabled());
    ASSERT_TRUE(R.Execute());
    R.ReplaceDialog()->SetFindText(u"cat");
    R.ReplaceDialog()->SetReplaceText(u"a cat");
    R.ReplaceDialog()->SetOptions({frDown});
    R.ReplaceDialog()->ClickReplace(true);
    EXPECT_EQ(M->Text(), u"cat dog a cat\r\na cat");
    EXPECT_TRUE(Messages.empty());
    R.ReplaceDialog()->SetFindText(u"bird");
    R.ReplaceDialog()->ClickReplace(true);
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(SearchActions, ReplaceIsNotOfferedOnAReadOnlyControl) {
    M->SetReadOnly(true);
    TksSearchReplace R(nullptr);
    R.Update();
    EXPECT_FALSE(R.Enabled());
    EXPECT_FALSE(R.Execute());
    EXPECT_EQ(M->Text(), u"cat dog cat\r\nCat");
}

TEST_F(SearchActions, AQLineEditIsSearchedAsItself) {
    Line->setText(QStringLiteral("one two one"));
    Line->setCursorPosition(1);
    Line->setFocus();
    Application->ProcessMessages();
    TksSearchFind F(nullptr);
    F.Update();
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"one");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(Line->selectionStart(), 8);
    EXPECT_EQ(M->SelLength(), 0);
}

}  // namespace
}  // namespace kesto::searchtest
