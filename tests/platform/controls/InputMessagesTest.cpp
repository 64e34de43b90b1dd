// Qt input events become the platform's messages, in its order and with its packing.
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "ControlsTestSupport.h"

namespace kesto::test {
namespace {

using Msgs = std::vector<uint32_t>;

// Builds Qt events by hand, sends them to the client widget, and reads back what the control
// recorded: Messages holds the platform messages, Calls the handlers that ran, as text. Keys and
// Mice filter the messages, so that unrelated ones between them do not disturb the expected
// sequences.
class InputMessages : public ControlFixture {
protected:
    // sendEvent delivers the event before it returns, so a test can check the result at once and
    // the event can live on the stack. Repeat is Qt's auto-repeat flag.
    void Key(QEvent::Type T, int K, Qt::KeyboardModifiers M, const QString& Text = QString(), bool Repeat = false) {
        QKeyEvent E(T, K, M, Text, Repeat);
        QApplication::sendEvent(Client, &E);
    }
    void Press(int K, Qt::KeyboardModifiers M = Qt::NoModifier, const QString& Text = QString()) {
        Key(QEvent::KeyPress, K, M, Text);
        Key(QEvent::KeyRelease, K, M, Text);
    }
    // B is the button that changed and Bs the buttons held after the change, as in Qt: a press
    // includes B in Bs, a release does not.
    void Mouse(QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Bs, Qt::KeyboardModifiers M = {}) {
        QMouseEvent E(T, QPointF(P), QPointF(Client->mapToGlobal(P)), B, Bs, M);
        QApplication::sendEvent(Client, &E);
    }
    // Angle is in Qt's eighths of a degree, where 120 is one notch of a common wheel. The position
    // is fixed at 10,10, which the test of the screen position repeats.
    void Wheel(QPoint Angle, Qt::KeyboardModifiers M = {}) {
        const QPoint P(10, 10);
        QWheelEvent E(QPointF(P), QPointF(Client->mapToGlobal(P)), QPoint(), Angle, Qt::NoButton, M, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(Client, &E);
    }
    // Messages between the keyboard's first and last numbers.
    std::vector<RecordedMessage> Keys() const {
        // Returns copies, so the result stays usable after Control->Clear() or further events.
        std::vector<RecordedMessage> R;
        for (const auto& M : Control->Messages)
            if (M.Msg >= WM_KEYFIRST && M.Msg <= WM_KEYLAST) R.push_back(M);
        return R;
    }
    // Moves are left out, so the result holds only button and wheel messages.
    std::vector<RecordedMessage> Mice() const {
        std::vector<RecordedMessage> R;
        for (const auto& M : Control->Messages)
            if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST && M.Msg != WM_MOUSEMOVE) R.push_back(M);
        return R;
    }
};

TEST_F(InputMessages, KeyDownThenCharacterThenKeyUpWithWin32Packing) {
    Press(Qt::Key_A, Qt::NoModifier, "a");
    const auto K = Keys();
    ASSERT_EQ(K.size(), 3u);
    EXPECT_EQ(K[0].Msg, WM_KEYDOWN);
    EXPECT_EQ(K[0].WParam, WPARAM('A'));
    EXPECT_EQ(static_cast<uint32_t>(K[0].LParam), 0x001E0001u);  // repeat 1, scan code 0x1E
    EXPECT_EQ(K[1].Msg, WM_CHAR);
    EXPECT_EQ(K[1].WParam, WPARAM('a'));
    // The character message carries the packed data of the key down that produced it, unchanged.
    EXPECT_EQ(K[1].LParam, K[0].LParam);
    EXPECT_EQ(K[2].Msg, WM_KEYUP);
    EXPECT_EQ(K[2].WParam, WPARAM('A'));
    // The top bit is set in this value, so comparing the low 32 bits as unsigned avoids any sign
    // extension in a wider LPARAM.
    EXPECT_EQ(static_cast<uint32_t>(K[2].LParam), 0xC01E0001u);  // previous state and transition bits
    // 65 is the virtual key of A, 97 the character 'a', and the trailing 0 an empty shift state.
    // The key events name the key, the press event the character.
    EXPECT_EQ(Control->Calls, (std::vector<std::string>{"KeyDown 65 0", "KeyPress 97", "KeyUp 65 0"}));
}

// One key press and what it must become. An empty Chars means that the key down comes alone;
// CharMsg is then never compared.
struct CharCase {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Mods;
    const char* Text;
    uint32_t DownMsg;
    uint16_t VK;
    std::vector<uint32_t> Chars;  // character codes, in order
    uint32_t CharMsg;
};

// Runs the table below with a control that asks for Tab. Without that flag the Tab row would get
// no key down at all.
class CharacterTable : public InputMessages, public ::testing::WithParamInterface<CharCase> {
protected:
    void SetUp() override {
        // The base set-up comes first, because the next line already uses Control.
        InputMessages::SetUp();
        Control->DlgCode |= DLGC_WANTTAB;
    }
};

TEST_P(CharacterTable, ProducesThePlatformsCharacters) {
    const CharCase& C = GetParam();
    Key(QEvent::KeyPress, C.QtKey, C.Mods, QString::fromUtf8(C.Text));
    const auto K = Keys();
    // Only the press has been sent so far, so the first entry is the key down and everything after
    // it must be a character message.
    ASSERT_GE(K.size(), 1u);
    EXPECT_EQ(K[0].Msg, C.DownMsg);
    EXPECT_EQ(K[0].WParam, C.VK);
    std::vector<uint32_t> Got;
    for (size_t i = 1; i < K.size(); ++i) {
        EXPECT_EQ(K[i].Msg, C.CharMsg);
        Got.push_back(static_cast<uint32_t>(K[i].WParam));
    }
    EXPECT_EQ(Got, C.Chars);
    // Alt is packed in the context bit; Shift and Ctrl come from the keyboard state.
    const QKeyEvent Probe(QEvent::KeyPress, C.QtKey, C.Mods, QString());
    // The modifiers are read through a QKeyEvent and not from C.Mods, because Qt toggles a
    // modifier's own flag when that modifier is the key: Key_Alt with NoModifier reports Alt on
    // its press.
    const bool Alt = Probe.modifiers() & Qt::AltModifier;
    EXPECT_EQ(UnpackKeyData(K[0].LParam).Alt, Alt);
    // Ends the key press, so that the case does not finish with a key held down.
    Key(QEvent::KeyRelease, C.QtKey, C.Mods, QString::fromUtf8(C.Text));
}

// The rows show that characters do not simply follow Qt's text. Ctrl with a letter gives the
// letter's low five bits, so A (65) gives 1 and Z (90) gives 26, even where the text is empty or
// "A". Ctrl+1 and Delete bring text but make no character. Key_Exclam must lead back to the key
// '1' while its character stays '!'.
INSTANTIATE_TEST_SUITE_P(
    Keys, CharacterTable,
    ::testing::Values(
        CharCase{"CtrlA", Qt::Key_A, Qt::ControlModifier, "\x01", WM_KEYDOWN, 'A', {1}, WM_CHAR},
        CharCase{"CtrlZ", Qt::Key_Z, Qt::ControlModifier, "", WM_KEYDOWN, 'Z', {26}, WM_CHAR},
        CharCase{"CtrlShiftA", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "A", WM_KEYDOWN, 'A', {1}, WM_CHAR},
        CharCase{"CtrlBackspace", Qt::Key_Backspace, Qt::ControlModifier, "\x08", WM_KEYDOWN, VK_BACK, {127}, WM_CHAR},
        CharCase{"CtrlEnter", Qt::Key_Return, Qt::ControlModifier, "\r", WM_KEYDOWN, VK_RETURN, {10}, WM_CHAR},
        CharCase{"CtrlDigit", Qt::Key_1, Qt::ControlModifier, "1", WM_KEYDOWN, '1', {}, WM_CHAR},
        CharCase{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", WM_KEYDOWN, VK_RETURN, {13}, WM_CHAR},
        CharCase{"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", WM_KEYDOWN, VK_TAB, {9}, WM_CHAR},
        CharCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\x08", WM_KEYDOWN, VK_BACK, {8}, WM_CHAR},
        CharCase{"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", WM_KEYDOWN, VK_ESCAPE, {27}, WM_CHAR},
        CharCase{"DeleteMakesNoCharacter", Qt::Key_Delete, Qt::NoModifier, "\x7f", WM_KEYDOWN, VK_DELETE, {}, WM_CHAR},
        CharCase{"LeftArrow", Qt::Key_Left, Qt::NoModifier, "", WM_KEYDOWN, VK_LEFT, {}, WM_CHAR},
        CharCase{"ShiftDigitIsThePhysicalKey", Qt::Key_Exclam, Qt::ShiftModifier, "!", WM_KEYDOWN, '1', {'!'}, WM_CHAR},
        CharCase{"AltLetterIsSystem", Qt::Key_F, Qt::AltModifier, "f", WM_SYSKEYDOWN, 'F', {'f'}, WM_SYSCHAR},
        CharCase{"AltAloneIsSystem", Qt::Key_Alt, Qt::NoModifier, "", WM_SYSKEYDOWN, VK_MENU, {}, WM_SYSCHAR},
        CharCase{"ShiftAlone", Qt::Key_Shift, Qt::NoModifier, "", WM_KEYDOWN, VK_SHIFT, {}, WM_CHAR}),
    [](const ::testing::TestParamInfo<CharCase>& I) { return std::string(I.param.Name); });

// The four UTF-8 bytes are U+1F600, outside the 16-bit range. It arrives as its surrogate pair,
// D83D then DE00, in two WM_CHAR messages, and no key down precedes them because the key has no
// virtual key.
TEST_F(InputMessages, KeyWithoutVirtualKeyGivesOneCharacterPerUnit) {
    Key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
    const auto K = Keys();
    ASSERT_EQ(K.size(), 2u);
    EXPECT_EQ(K[0].Msg, WM_CHAR);
    EXPECT_EQ(K[0].WParam, WPARAM(0xD83D));
    EXPECT_EQ(K[1].WParam, WPARAM(0xDE00));
}

// The dead key itself gives a key down and WM_DEADCHAR with 0xB4, the acute accent. The composed
// letter arrives later by a commit without any preedit text, and must still come as WM_CHAR 0xE9.
TEST_F(InputMessages, DeadKeyGivesDeadCharacterThenTheComposedCharacter) {
    Key(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier, QString());
    // The input method then commits the combination.
    QInputMethodEvent Commit;
    Commit.setCommitString(QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(Client, &Commit);
    std::vector<std::pair<uint32_t, WPARAM>> Seq;
    for (const auto& M : Control->Messages)
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_DEADCHAR || M.Msg == WM_CHAR) Seq.push_back({M.Msg, M.WParam});
    EXPECT_EQ(Seq, (std::vector<std::pair<uint32_t, WPARAM>>{
                       {WM_KEYDOWN, VK_OEM_7}, {WM_DEADCHAR, 0xB4}, {WM_CHAR, 0xE9}}));
}

TEST_F(InputMessages, ShiftStateComesFromKeyDataAndKeyboard) {
    Press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "B");
    ASSERT_FALSE(Control->Calls.empty());
    EXPECT_EQ(Control->Calls[0], "KeyDown 66 " + std::to_string(TShiftState{ssShift, ssCtrl}.Bits()));
    // Cleared so that index 0 below means the second key, both in Calls and in the key messages.
    Control->Clear();
    Press(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_FALSE(Control->Calls.empty());
    EXPECT_EQ(Control->Calls[0], "KeyDown 37 " + std::to_string(TShiftState{ssShift, ssAlt}.Bits()));
    const auto K = Keys();
    // Alt turns the key down into its system form; Shift does not prevent that. Arrow keys also
    // carry the extended bit.
    EXPECT_EQ(K[0].Msg, WM_SYSKEYDOWN);
    EXPECT_TRUE(UnpackKeyData(K[0].LParam).Extended);
}

// Qt reports a held key as release and press pairs flagged as repeats. The flagged release must
// vanish, so that only the real one at the end gives WM_KEYUP.
TEST_F(InputMessages, AutoRepeatRepeatsKeyDownWithoutKeyUp) {
    Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    Key(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x", true);
    Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x", true);
    Key(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    const auto K = Keys();
    std::vector<uint32_t> Seq;
    for (const auto& M : K) Seq.push_back(M.Msg);
    EXPECT_EQ(Seq, (Msgs{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // K[0] is the first key down and K[2] the repeated one. Only the second may say that the key
    // was already down.
    EXPECT_FALSE(UnpackKeyData(K[0].LParam).PreviousDown);
    EXPECT_TRUE(UnpackKeyData(K[2].LParam).PreviousDown);
}

// Setting Key to 0 in the handler marks the key down as handled, but it does not hold back the
// character message.
TEST_F(InputMessages, HandledKeyDownStillGetsItsCharacter) {
    Control->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) { Key = 0; };
    Press(Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(Control->Count(WM_CHAR), 1);
}

TEST_F(InputMessages, DoubleClickIsDownUpDoubleClickUp) {
    const QPoint P(20, 30);
    Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
    // The second click comes as a press followed by a double-click event for the same button.
    // Together they must give one WM_LBUTTONDBLCLK, with no extra button down.
    Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonDblClick, P, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
    const auto M = Mice();
    std::vector<uint32_t> Seq;
    for (const auto& X : M) Seq.push_back(X.Msg);
    EXPECT_EQ(Seq, (Msgs{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(M[0].WParam, WPARAM(MK_LBUTTON));
    // The flags tell which buttons are down after the event, so a release of the only button
    // carries 0.
    EXPECT_EQ(M[1].WParam, WPARAM(0));
    EXPECT_EQ(M[0].LParam, MAKELPARAM(20, 30));
    const std::string L = std::to_string(TShiftState{ssLeft}.Bits());
    const std::string D = std::to_string(TShiftState{ssLeft, ssDouble}.Bits());
    // The order matters to handlers: Click comes before MouseUp, and DblClick before the second
    // MouseDown, which carries ssDouble. The second release brings no further Click.
    EXPECT_EQ(Control->Calls, (std::vector<std::string>{"MouseDown 0 " + L + " 20,30", "Click", "MouseUp 0 0 20,30",
                                                        "DblClick", "MouseDown 0 " + D + " 20,30",
                                                        "MouseUp 0 0 20,30"}));
    // Before each button message the window asks for the cursor, unless captured.
    EXPECT_GE(Control->Count(WM_SETCURSOR), 1);
}

// No double-click event is sent here, so the second press must be recognised as a double click
// from the presses alone. That uses up the pair, and the third press starts afresh instead of
// forming a double click with the second.
TEST_F(InputMessages, ThirdClickIsAnOrdinaryPress) {
    const QPoint P(5, 5);
    for (int i = 0; i < 3; ++i) {
        Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
    }
    std::vector<uint32_t> Seq;
    for (const auto& X : Mice()) Seq.push_back(X.Msg);
    EXPECT_EQ(Seq, (Msgs{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputMessages, MouseFlagsCarryButtonsAndModifiers) {
    Mouse(QEvent::MouseButtonPress, QPoint(7, 8), Qt::RightButton, Qt::RightButton | Qt::LeftButton,
          Qt::ShiftModifier | Qt::ControlModifier);
    Mouse(QEvent::MouseMove, QPoint(-5, 300), Qt::NoButton, Qt::RightButton | Qt::LeftButton, Qt::ShiftModifier);
    // The pointers taken below lead into the recorded list, so they are collected after both
    // events and not used once more events are sent, which could move the entries.
    const auto& All = Control->Messages;
    const RecordedMessage* Down = nullptr;
    const RecordedMessage* Move = nullptr;
    for (const auto& M : All) {
        if (M.Msg == WM_RBUTTONDOWN) Down = &M;
        if (M.Msg == WM_MOUSEMOVE) Move = &M;
    }
    ASSERT_TRUE(Down && Move);
    EXPECT_EQ(Down->WParam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL));
    // Control was held for the press but not for the move, so its flag must be gone while both
    // buttons remain.
    EXPECT_EQ(Move->WParam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_SHIFT));
    // Coordinates outside the client area come as signed 16-bit values.
    EXPECT_EQ(GET_X_LPARAM(Move->LParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(Move->LParam), 300);
    // No check depends on these releases; they leave the test with no button held.
    Mouse(QEvent::MouseButtonRelease, QPoint(7, 8), Qt::RightButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(7, 8), Qt::LeftButton, Qt::NoButton);
}

TEST_F(InputMessages, RightReleaseAsksForTheContextMenuAfterMouseUp) {
    Mouse(QEvent::MouseButtonPress, QPoint(3, 4), Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(3, 4), Qt::RightButton, Qt::NoButton);
    std::vector<uint32_t> Seq;
    for (const auto& M : Control->Messages)
        if (M.Msg == WM_RBUTTONDOWN || M.Msg == WM_RBUTTONUP || M.Msg == WM_CONTEXTMENU) Seq.push_back(M.Msg);
    // The menu request must come after the button up, and as the last message of all, since its
    // position is read from the end of the list.
    EXPECT_EQ(Seq, (Msgs{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}));
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages, so the client point
    // is mapped first.
    const QPoint G = Client->mapToGlobal(QPoint(3, 4));
    EXPECT_EQ(Control->Messages.back().LParam, PointToLParam(G.x(), G.y()));
}

// Each event gives one message with its whole delta: -240 is not split into notches, and 30 is
// passed on without waiting for a full one. The horizontal sign is turned round, because Qt and
// the platform count opposite directions as positive, so 120 becomes -120.
TEST_F(InputMessages, WheelDeltasOf120PerNotch) {
    Wheel(QPoint(0, 120));
    Wheel(QPoint(0, -240), Qt::ControlModifier);
    Wheel(QPoint(0, 30));
    Wheel(QPoint(120, 0));
    std::vector<std::pair<uint32_t, int>> Seq;
    for (const auto& M : Control->Messages)
        if (M.Msg == WM_MOUSEWHEEL || M.Msg == WM_MOUSEHWHEEL)
            Seq.push_back({M.Msg, GET_WHEEL_DELTA_WPARAM(M.WParam)});
    EXPECT_EQ(Seq, (std::vector<std::pair<uint32_t, int>>{
                       {WM_MOUSEWHEEL, 120}, {WM_MOUSEWHEEL, -240}, {WM_MOUSEWHEEL, 30}, {WM_MOUSEHWHEEL, -120}}));
    EXPECT_EQ(Control->Calls[0], "Wheel 120 0");
    EXPECT_EQ(Control->Calls[1], "Wheel -240 " + std::to_string(TShiftState{ssCtrl}.Bits()));
    // The wheel's lParam holds the screen position.
    const QPoint G = Client->mapToGlobal(QPoint(10, 10));
    EXPECT_EQ(Control->Messages.back().LParam, PointToLParam(G.x(), G.y()));
}

// The control is asked through WM_GETDLGCODE before Tab is delivered. Without DLGC_WANTTAB in the
// answer, Tab gives no key down; with it, both the key down and its character arrive.
TEST_F(InputMessages, TabReachesTheControlOnlyWhenItAsksForIt) {
    Key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(Control->Count(WM_KEYDOWN), 0);
    EXPECT_EQ(Control->Count(WM_GETDLGCODE), 1);
    Control->DlgCode |= DLGC_WANTTAB;
    Key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(Control->Count(WM_KEYDOWN), 1);
    EXPECT_EQ(Control->Count(WM_CHAR), 1);
}

TEST_F(InputMessages, ContextMenuKeyAsksForTheMenuUnlessTheControlTookIt) {
    Press(Qt::Key_Menu);
    EXPECT_EQ(Control->Count(WM_CONTEXTMENU), 1);
    // An lParam of -1 says that the menu was requested from the keyboard, so there is no mouse
    // position to use.
    EXPECT_EQ(Control->Messages.back().LParam, -1);
    Control->Clear();
    // Clearing the key in the handler claims it, and the menu request must then not follow.
    Control->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key == VK_APPS) Key = 0;
    };
    Press(Qt::Key_Menu);
    EXPECT_EQ(Control->Count(WM_CONTEXTMENU), 0);
}

TEST_F(InputMessages, InputMethodCommitIsCompositionThenCharacters) {
    // The preedit text "ni" opens the composition; the commit of U+4F60 updates it, delivers the
    // character and closes it.
    QInputMethodEvent Pre(QString::fromUtf8("ni"), {});
    QApplication::sendEvent(Client, &Pre);
    QInputMethodEvent Commit;
    Commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QApplication::sendEvent(Client, &Commit);
    std::vector<uint32_t> Seq;
    // The end message has a number between the start and composition messages, so the range test
    // takes in all three.
    for (const auto& M : Control->Messages)
        if ((M.Msg >= WM_IME_STARTCOMPOSITION && M.Msg <= WM_IME_COMPOSITION) || M.Msg == WM_IME_CHAR ||
            M.Msg == WM_CHAR)
            Seq.push_back(M.Msg);
    EXPECT_EQ(Seq, (Msgs{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_CHAR,
                         WM_IME_ENDCOMPOSITION}));
    // The character passes through both WM_IME_CHAR and WM_CHAR, but the control must see a single
    // key press.
    EXPECT_EQ(Control->Calls, (std::vector<std::string>{"KeyPress " + std::to_string(0x4F60)}));
}

// The hint is shown only when the control asks for it, with the text it has when the mouse rests.
TEST_F(InputMessages, HintIsAToolTipOnlyWhenShowHintIsSet) {
    // Sends the tooltip event that Qt raises when the mouse rests, so the test need not wait for
    // that delay.
    auto Rest = [this] {
        const QPoint P(12, 12);
        QHelpEvent E(QEvent::ToolTip, P, Client->mapToGlobal(P));
        QApplication::sendEvent(Client, &E);
    };
    Control->SetHint(u"first hint");
    Rest();
    EXPECT_FALSE(QToolTip::isVisible());
    Control->SetShowHint(true);
    Rest();
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("first hint"));
    // Changed while the tip is still showing: the next rest must show the new text and not the one
    // from before.
    Control->SetHint(u"second hint");
    Rest();
    EXPECT_EQ(QToolTip::text(), QStringLiteral("second hint"));
    // An empty hint hides the tip; Qt takes it down after a short delay.
    Control->SetHint(u"");
    Rest();
    // Hiding runs on a Qt timer, so events must be processed for it to happen. The limit of five
    // seconds turns a tip that never goes away into a failed check instead of an endless loop.
    QDeadlineTimer Limit(5000);
    while (QToolTip::isVisible() && !Limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QToolTip::isVisible());
}

}  // namespace
}  // namespace kesto::test
