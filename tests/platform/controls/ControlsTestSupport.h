// Shared fixtures of the control tests: a control that records every message it gets,
// and a top-level Qt widget to hold it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/Application.h"
#include "platform/controls/Controls.h"
#include "platform/qt/QtInterop.h"

namespace kesto::test {

// Holds the values as they arrived. There is no result field, because the record is made before
// anything answers the message.
struct RecordedMessage {
    uint32_t Msg;
    WPARAM WParam;
    LPARAM LParam;
};

// Records each message in WndProc before the default handling, and the handler calls.
class TRecorder : public TCustomControl {
public:
    // The size of 200 by 100 is what the tests' expected rectangles and "outside" points build on.
    // The extra style is only stored here and takes effect in CreateParams, when the window is
    // made.
    explicit TRecorder(TComponent* Owner, uint32_t ExtraStyle = 0) : TCustomControl(Owner), fExtraStyle(ExtraStyle) {
        SetBounds(0, 0, 200, 100);
    }
    // The window goes while this class's members and WndProc still exist. In the base destructor,
    // messages sent during destruction would no longer reach this WndProc.
    ~TRecorder() override { DestroyHandle(); }

    std::vector<RecordedMessage> Messages;
    std::vector<std::string> Calls;
    // Messages in this set are answered with SwallowResult and not handled further.
    std::vector<uint32_t> Swallow;
    // Has an effect only on messages listed in Swallow.
    LRESULT SwallowResult = 0;
    // Arrows and characters are wanted by default but Tab is not; tests that need Tab add
    // DLGC_WANTTAB.
    LRESULT DlgCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Runs for each message after it is recorded, before the default handling.
    std::function<void(TMessage&)> Before;

    // The order matters: record, then the Before hook, then the swallow list, then the default
    // handling. The log therefore shows a message as it came in even if the hook alters it, and
    // swallowed messages are logged too.
    void WndProc(TMessage& M) override {
        // A message sent while another is being handled is appended after it, so the log lists
        // messages by when they began.
        Messages.push_back({M.Msg, M.WParam, M.LParam});
        if (Before) Before(M);
        for (uint32_t S : Swallow)
            if (S == M.Msg) {
                M.Result = SwallowResult;
                return;
            }
        TCustomControl::WndProc(M);
    }

    // Only the input messages, in order (no paint, cursor or private notifications).
    std::vector<RecordedMessage> Input() const {
        std::vector<RecordedMessage> R;
        for (const auto& M : Messages) {
            // Both ends are included; the range also holds the WM_SYSKEY and WM_SYSCHAR messages.
            const bool Key = M.Msg >= WM_KEYFIRST && M.Msg <= WM_KEYLAST;
            const bool Mouse = M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST;
            if (Key || Mouse) R.push_back(M);
        }
        return R;
    }
    // Both limits are included, and the defaults let every message through.
    std::vector<uint32_t> Numbers(uint32_t From = 0, uint32_t To = 0xFFFFFFFF) const {
        std::vector<uint32_t> R;
        for (const auto& M : Messages)
            if (M.Msg >= From && M.Msg <= To) R.push_back(M.Msg);
        return R;
    }
    int Count(uint32_t Msg) const {
        int N = 0;
        for (const auto& M : Messages) N += M.Msg == Msg;
        return N;
    }
    // Empties only the two logs; the swallow list, the hook and DlgCode stay as the test set them.
    void Clear() {
        Messages.clear();
        Calls.clear();
    }

protected:
    void CreateParams(TCreateParams& P) override {
        TCustomControl::CreateParams(P);
        // Added after the base class has filled in the style, which could otherwise overwrite the
        // extra bits.
        P.Style |= fExtraStyle;
    }
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        // Logged before the base class runs, so the entry keeps the key even if an OnKeyDown
        // handler sets it to zero. The A key without modifiers gives "KeyDown 65 0".
        Calls.push_back("KeyDown " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
        TCustomControl::KeyDown(Key, Shift);
    }
    void KeyUp(uint16_t& Key, TShiftState Shift) override {
        Calls.push_back("KeyUp " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
        TCustomControl::KeyUp(Key, Shift);
    }
    void KeyPress(Char& Key) override {
        // The cast logs the character's code, so 'a' gives "KeyPress 97".
        Calls.push_back("KeyPress " + std::to_string(static_cast<int>(Key)));
        TCustomControl::KeyPress(Key);
    }
    void MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
        // The entry holds button, shift bits and position; a left press at 20,30 starts with
        // "MouseDown 0" and ends with "20,30".
        Calls.push_back("MouseDown " + std::to_string(B) + " " + std::to_string(S.Bits()) + " " + std::to_string(X) +
                        "," + std::to_string(Y));
        TCustomControl::MouseDown(B, S, X, Y);
    }
    void MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
        Calls.push_back("MouseUp " + std::to_string(B) + " " + std::to_string(S.Bits()) + " " + std::to_string(X) +
                        "," + std::to_string(Y));
        TCustomControl::MouseUp(B, S, X, Y);
    }
    void DblClick() override {
        Calls.push_back("DblClick");
        TCustomControl::DblClick();
    }
    void Click() override {
        Calls.push_back("Click");
        TCustomControl::Click();
    }
    bool DoMouseWheel(TShiftState S, int32_t Delta, TPoint P) override {
        Calls.push_back("Wheel " + std::to_string(Delta) + " " + std::to_string(S.Bits()));
        TCustomControl::DoMouseWheel(S, Delta, P);
        // Reports the wheel as handled whatever the base class returned.
        return true;
    }
    // DlgCode is the whole answer; the base class is not asked.
    void WMGetDlgCode(TMessage& M) override { M.Result = DlgCode; }

private:
    uint32_t fExtraStyle;
};

// A shown top-level widget with a recorder inside it.
class ControlFixture : public ::testing::Test {
protected:
    // The recorder gets its Qt parent before its handle is made, and the client widget is fetched
    // once the handle exists. Clearing comes last, so creation and showing leave nothing in the
    // logs and tests can count from zero.
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(400, 300);
        Control = new TRecorder(nullptr, ExtraStyle());
        qt::SetParentWidget(Control, Top.get());
        Control->HandleNeeded();
        Top->show();
        Application->ProcessMessages();
        Client = qt::ClientWidget(Control);
        Control->Clear();
    }
    // The control is deleted before the widget that holds it, because a QWidget destroys its child
    // widgets and would take the control's widgets from under it. The final round of messages
    // handles what is still queued.
    void TearDown() override {
        delete Control;
        Top.reset();
        Application->ProcessMessages();
    }
    // Lets a derived fixture add window styles; it is read once in SetUp, before the window is
    // made.
    virtual uint32_t ExtraStyle() const { return 0; }

    std::unique_ptr<QWidget> Top;
    // Owned by the fixture and deleted in TearDown, so a test must not delete it.
    TRecorder* Control = nullptr;
    QWidget* Client = nullptr;
};

}  // namespace kesto::test
