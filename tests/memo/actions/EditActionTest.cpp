// The edit-action interface, the built-in popup menu and the edit window messages, each
// under a plain, a ReadOnly and a DisplayOnly control.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Messages.h"

namespace kesto::actiontest {
namespace {

// Puts a control into one of three states and checks that edits are allowed or refused
// accordingly, whether they arrive through IksEditAction, a window message or the popup menu.
// NewMemo gives each case the same start, and TChooser takes the user's place at the menu. The
// clipboard is shared by the whole process, so cases whose outcome depends on it fill or clear it
// first.
enum TState { stPlain, stReadOnly, stDisplayOnly };

// The control with its key handler open to the tests.
class TMemo : public TKestoMemo {
public:
    TMemo() : TKestoMemo(nullptr) {}
    using TKestoMemo::KeyDown;
};

// "one two" with "two" selected and one edit in the history.
std::unique_ptr<TMemo> NewMemo(TState State) {
    Application->Initialize();
    auto m = std::make_unique<TMemo>();
    m->SetText(u"one");
    m->SetSelStart(3);
    // The insertion goes through the selection so that it enters the undo history: one Undo leads
    // back to "one". Afterwards "two" is characters 4 to 6.
    m->SetSelText(u" two");
    m->SetSelStart(4);
    m->SetSelLength(3);
    // The state comes last, when text, selection and history are ready, so that all three states
    // start from the same content.
    if (State == stReadOnly) m->SetReadOnly(true);
    if (State == stDisplayOnly) m->SetDisplayOnly(true);
    return m;
}

// Chooses the item with a tag when the menu pops (0: dismisses it) and notes what it saw.
struct TChooser {
    int64_t Tag = 0;
    int Pops = 0;
    TPopupMenu* Menu = nullptr;
    std::vector<bool> Enabled;
    // The chooser is static, one for all popup menus, and captures this. The destructor has to
    // remove it before the object is gone, and two TChoosers cannot be in use at once.
    TChooser() {
        TPopupMenu::SetPopupChooser([this](TPopupMenu* M) -> TMenuItem* {
            ++Pops;
            Menu = M;
            // Emptied at each pop, so Enabled describes the latest one only.
            Enabled.clear();
            // Pick stays null when no item has the tag, which dismisses the menu. The separators
            // have tag 0, so a Tag of 0 must not be looked up.
            TMenuItem* Pick = nullptr;
            for (int32_t i = 0; i < M->Items()->Count(); ++i) {
                TMenuItem* It = M->Items()->Items(i);
                Enabled.push_back(It->Enabled());
                if (Tag != 0 && It->Tag() == Tag) Pick = It;
            }
            return Pick;
        });
    }
    ~TChooser() { TPopupMenu::SetPopupChooser(nullptr); }
};

// ReadOnly keeps what leaves the text alone, Copy and Select all, while DisplayOnly refuses
// everything. Redo is off in all three states because nothing has been undone yet.
TEST(EditActionInterface, EnablingFollowsTheControlsState) {
    struct {
        TState State;
        bool Cut, Copy, Paste, SelectAll, Delete, Undo;
    } Cases[] = {
        {stPlain, true, true, true, true, true, true},
        {stReadOnly, false, true, false, true, false, false},
        {stDisplayOnly, false, false, false, false, false, false},
    };
    for (const auto& c : Cases) {
        auto m = NewMemo(c.State);
        IksEditAction* A = ksEditActionOf(m.get());
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->CanCut(), c.Cut) << c.State;
        EXPECT_EQ(A->CanCopy(), c.Copy) << c.State;
        EXPECT_EQ(A->CanPaste(), c.Paste) << c.State;
        EXPECT_EQ(A->CanSelectAll(), c.SelectAll) << c.State;
        EXPECT_EQ(A->CanDelete(), c.Delete) << c.State;
        EXPECT_EQ(A->CanUndo(), c.Undo) << c.State;
        EXPECT_FALSE(A->CanRedo());
    }
    // A component that offers no edit actions gives null, so callers have to test the result of
    // ksEditActionOf.
    TComponent Other(nullptr);
    EXPECT_EQ(ksEditActionOf(&Other), nullptr);
}

TEST(EditActionInterface, NothingSelectedOrNoText) {
    auto m = NewMemo(stPlain);
    m->SetSelLength(0);
    IksEditAction* A = m->EditAction();
    EXPECT_FALSE(A->CanCut());
    EXPECT_FALSE(A->CanCopy());
    EXPECT_FALSE(A->CanDelete());
    // Select all needs text, not a selection, and so goes off only when the text is emptied below.
    EXPECT_TRUE(A->CanSelectAll());
    Clipboard()->Clear();
    EXPECT_TRUE(A->CanPaste());  // the clipboard is not looked at
    m->SetText(String());
    EXPECT_FALSE(A->CanSelectAll());
}

TEST(EditActionInterface, OperationsActOnAnEditableControlOnly) {
    for (TState S : {stPlain, stReadOnly, stDisplayOnly}) {
        auto m = NewMemo(S);
        IksEditAction* A = m->EditAction();
        // In the plain state this removes "two" and leaves "one ". The first Undo brings it back,
        // the second takes away the insertion made by NewMemo, and Redo restores that. In the
        // other two states the text stays "one two" throughout.
        A->ClearSelection();
        EXPECT_EQ(m->Text(), S == stPlain ? u"one " : u"one two") << S;
        A->Undo();
        EXPECT_EQ(m->Text(), S == stPlain ? u"one two" : u"one two") << S;
        if (S == stPlain) {
            A->Undo();
            EXPECT_EQ(m->Text(), u"one");
            A->Redo();
            EXPECT_EQ(m->Text(), u"one two");
        }
    }
}

// The clipboard holds "X" before each message, so a null Clip means that it must still hold "X".
// WM_COPY works under ReadOnly since it changes no text. WM_PASTE replaces the selected "two",
// which gives "one X".
TEST(EditMessages, ClipboardAndUndoMessagesRespectReadOnlyAndDisplayOnly) {
    struct {
        uint32_t Msg;
        TState State;
        const char16_t* Text;
        const char16_t* Clip;  // null: the clipboard is unchanged
    } Cases[] = {
        {WM_CUT, stPlain, u"one ", u"two"},
        {WM_CUT, stReadOnly, u"one two", nullptr},
        {WM_CUT, stDisplayOnly, u"one two", nullptr},
        {WM_COPY, stPlain, u"one two", u"two"},
        {WM_COPY, stReadOnly, u"one two", u"two"},
        {WM_COPY, stDisplayOnly, u"one two", nullptr},
        {WM_PASTE, stPlain, u"one X", nullptr},
        {WM_PASTE, stReadOnly, u"one two", nullptr},
        {WM_PASTE, stDisplayOnly, u"one two", nullptr},
        {WM_CLEAR, stPlain, u"one ", nullptr},
        {WM_CLEAR, stReadOnly, u"one two", nullptr},
        {WM_CLEAR, stDisplayOnly, u"one two", nullptr},
        {WM_UNDO, stPlain, u"one", nullptr},
        {WM_UNDO, stReadOnly, u"one two", nullptr},
        {WM_UNDO, stDisplayOnly, u"one two", nullptr},
    };
    for (const auto& c : Cases) {
        auto m = NewMemo(c.State);
        Clipboard()->SetAsText(u"X");
        m->Perform(c.Msg, 0, 0);
        EXPECT_EQ(m->Text(), c.Text) << std::hex << c.Msg << " state " << c.State;
        EXPECT_EQ(Clipboard()->AsText(), c.Clip ? c.Clip : u"X") << std::hex << c.Msg << " state " << c.State;
    }
}

// Both ways in must give the same text and the same caret position. The selected "two" is
// replaced, and the line break in the pasted text makes a second paragraph.
TEST(EditMessages, PasteMessageActsAsShiftInsert) {
    auto a = NewMemo(stPlain);
    auto b = NewMemo(stPlain);
    Clipboard()->SetAsText(u"A\r\nB");
    a->Perform(WM_PASTE, 0, 0);
    uint16_t Key = VK_INSERT;
    b->KeyDown(Key, {ssShift});
    EXPECT_EQ(a->Text(), u"one A\r\nB");
    EXPECT_EQ(a->Text(), b->Text());
    EXPECT_EQ(a->SelStart(), b->SelStart());
}

TEST(EditMessages, GetAndSetText) {
    auto m = NewMemo(stPlain);
    Char Buf[5];
    // The size passed includes the terminating null: a buffer of 5 takes 4 characters, "one ", and
    // the result counts those 4. WM_GETTEXTLENGTH gives the full 7, without the null.
    EXPECT_EQ(m->Perform(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(Buf)), 4);
    EXPECT_EQ(String(Buf), u"one ");
    EXPECT_EQ(m->Perform(WM_GETTEXTLENGTH, 0, 0), 7);
    m->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new\r\ntext"));
    EXPECT_EQ(m->Text(), u"new\r\ntext");
}

TEST(InternalPopup, ItemsInOrderWithTheirTags) {
    auto m = NewMemo(stPlain);
    TPopupMenu* P = m->InternalPopup();
    // The menu is the same object on each call, so changes made to its items last.
    ASSERT_EQ(P, m->InternalPopup());
    // The tags are what the click handling goes by, so the order of the items may change more
    // freely than their numbers. Both separators have tag 0.
    const std::vector<std::pair<String, int64_t>> Want = {{u"&Undo", 100}, {u"&Redo", 101},      {u"-", 0},
                                                          {u"Cu&t", 102},  {u"&Copy", 103},      {u"&Paste", 104},
                                                          {u"-", 0},       {u"&Select all", 105}};
    ASSERT_EQ(P->Items()->Count(), int32_t(Want.size()));
    for (size_t i = 0; i < Want.size(); ++i) {
        EXPECT_EQ(P->Items()->Items(int32_t(i))->Caption(), Want[i].first);
        EXPECT_EQ(P->Items()->Items(int32_t(i))->Tag(), Want[i].second);
    }
}

// The menu is not a copy of the interface's answers. Paste is enabled only while the clipboard
// holds text, whereas CanPaste ignores it, and Select all stays enabled even under DisplayOnly.
// Separators count as enabled.
TEST(InternalPopup, EnablingWhenItPopsUp) {
    struct {
        TState State;
        bool ClipText;
        std::vector<bool> Enabled;  // undo, redo, -, cut, copy, paste, -, select all
    } Cases[] = {
        {stPlain, true, {true, false, true, true, true, true, true, true}},
        {stPlain, false, {true, false, true, true, true, false, true, true}},
        {stReadOnly, true, {false, false, true, false, true, false, true, true}},
        {stDisplayOnly, true, {false, false, true, false, false, false, true, true}},
    };
    for (const auto& c : Cases) {
        auto m = NewMemo(c.State);
        if (c.ClipText)
            Clipboard()->SetAsText(u"X");
        else
            Clipboard()->Clear();
        // Its Tag stays 0, so it only records the items and chooses none.
        TChooser Ch;
        m->InternalPopup()->Popup(0, 0);
        ASSERT_EQ(Ch.Pops, 1);
        EXPECT_EQ(Ch.Enabled, c.Enabled) << c.State << " " << c.ClipText;
    }
}

// Select all reports -7: SelLength is signed, so the 7 selected characters come with a minus sign
// here, and a test for a length above zero would miss them.
TEST(InternalPopup, ClicksActByTag) {
    struct {
        int64_t Tag;
        const char16_t* Text;
        int32_t SelLength;
    } Cases[] = {
        {100, u"one", 0}, {102, u"one ", 0}, {103, u"one two", 3}, {104, u"one X", 0}, {105, u"one two", -7},
    };
    for (const auto& c : Cases) {
        auto m = NewMemo(stPlain);
        Clipboard()->SetAsText(u"X");
        TChooser Ch;
        // The tag must be set before the key arrives, because the chooser runs while Perform is
        // handling VK_APPS.
        Ch.Tag = c.Tag;
        m->Perform(WM_KEYDOWN, VK_APPS, 0);
        EXPECT_EQ(m->Text(), c.Text) << c.Tag;
        EXPECT_EQ(m->SelLength(), c.SelLength) << c.Tag;
    }
}

TEST(InternalPopup, TheApplicationCanChangeTheMenuBeforeItShows) {
    auto m = NewMemo(stPlain);
    TObject* Seen = nullptr;
    // The handler runs before the menu shows, and its sender is the menu, not the control.
    m->OnInternalPopup = [&](TObject* Sender) {
        Seen = Sender;
        m->InternalPopup()->Items()->Items(0)->SetVisible(false);
    };
    TChooser Ch;
    m->Perform(WM_KEYDOWN, VK_APPS, 0);
    EXPECT_EQ(Seen, m->InternalPopup());
    EXPECT_FALSE(m->InternalPopup()->Items()->Items(0)->Visible());
}

TEST(InternalPopup, AnAssignedMenuOrTheOptionTakesItsPlace) {
    auto m = NewMemo(stPlain);
    TChooser Ch;
    TKestoMemoOptions O = m->Options();
    // The option holds back only the built-in menu; one assigned with SetPopupMenu still pops up.
    O.Include(ksoNoDefaultPopup);
    m->SetOptions(O);
    m->Perform(WM_KEYDOWN, VK_APPS, 0);
    EXPECT_EQ(Ch.Pops, 0);
    TPopupMenu Own(nullptr);
    m->SetPopupMenu(&Own);
    m->Perform(WM_KEYDOWN, VK_APPS, 0);
    EXPECT_EQ(Ch.Pops, 1);
    EXPECT_EQ(Ch.Menu, &Own);
    // Own is declared after the control and so is destroyed before it. Detaching it here keeps the
    // control from holding a pointer to a menu that is gone.
    m->SetPopupMenu(nullptr);
}

}  // namespace
}  // namespace kesto::actiontest
