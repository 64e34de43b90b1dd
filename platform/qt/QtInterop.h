// The Qt 6 back end of the platform: windows, painting, fonts, bitmaps, keys, the clipboard
// and menus, kept inside this folder; this is its one public header.
//
// For applications built on Qt: the widget of a windowed control, to put it into a
// layout, and a Qt widget as the parent of a control.
#pragma once

#include "platform/controls/Controls.h"

#include <functional>

class QMimeData;
class QWidget;

namespace kesto::qt {

// The outer widget of the control's window (frame, scroll bars and client area),
// creating the window if needed. Put this one into layouts; resizing it resizes the
// control.
QWidget* ControlWidget(TWinControl* Control);
// The client-area widget: it receives the keyboard, mouse and paint events and is the
// one that takes the focus.
QWidget* ClientWidget(TWinControl* Control);
// The window of a widget that is a control's window or client area (null otherwise).
HWND WidgetHandle(QWidget* Widget);

// Makes Widget the parent window of Control (which must have no parent control); the
// control's window is created inside it on first need. Null detaches it.
void SetParentWidget(TWinControl* Control, QWidget* Widget);
// A window handle standing for Widget, usable as a parent window.
HWND ParentHandleOf(QWidget* Widget);

// Stands in for the user's drag (tests, scripted runs): when set, a drag a control starts
// hands its data to Runner instead of running Qt's drag loop; Runner delivers it where it
// likes and returns the Qt::DropAction the target took (Qt::IgnoreAction: none).
using QtDragRunner = std::function<int(QMimeData* Data, int AllowedActions)>;
void SetDragRunner(QtDragRunner Runner);

}  // namespace kesto::qt
