// The application object (event loop, synchronize requests), the screen and the mouse.
#pragma once

#include "platform/graphics/Cursors.h"
#include "platform/rtl/Component.h"

namespace kesto {

class TWinControl;

// The process's application. It attaches to a running toolkit application or creates
// one on first need, and serves the synchronize requests of worker threads from its
// event loop.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Makes sure the toolkit application exists and that worker threads' synchronize
    // requests wake the event loop. Every other member calls it.
    void Initialize();
    // Runs the events that are pending now (posted messages, timers that are due, paint
    // requests) and the pending synchronize requests; returns without waiting.
    void ProcessMessages();
    // Waits for at least one event and handles what is pending.
    void HandleMessage();
    // Handles events until Terminate is called.
    void Run();
    void Terminate();
    // True once Terminate was called, and while the toolkit's event loop is quitting or
    // the toolkit application is being destroyed.
    bool Terminated() const;

    String Title() const;
    void SetTitle(const String& Value);
    // The control that has the keyboard focus, or null.
    TWinControl* ActiveControl() const;
    void CancelHint();

    TNotifyEvent OnIdle;

private:
    bool fTerminated = false;
    bool fInitialized = false;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);

    // A cursor shown over every window of the application while not crDefault (also
    // during mouse capture); crDefault gives the windows their own cursors back.
    TCursor Cursor() const { return fCursor; }
    void SetCursor(TCursor Value);
    int32_t PixelsPerInch() const;
    int32_t Width() const;
    int32_t Height() const;
    TWinControl* ActiveControl() const;

private:
    TCursor fCursor = crDefault;
};

class TMouse : public TObject {
public:
    TPoint CursorPos() const;
    void SetCursorPos(TPoint P);
    // Lines scrolled per wheel notch (the system setting).
    int32_t WheelScrollLines() const;
    bool MousePresent() const { return true; }
    bool WheelPresent() const { return true; }
    TWinControl* Capture() const;
};

extern TApplication* const Application;
extern TScreen* const Screen;
extern TMouse* const Mouse;

}  // namespace kesto
