// Internal to platform/qt: the process's Qt application, created on first need.
#pragma once

class QApplication;
class QGuiApplication;

namespace kesto::qt {

// Returns the running QApplication, creating one if none exists (with a static
// argument list). With no DISPLAY or WAYLAND_DISPLAY and QT_QPA_PLATFORM unset, the
// offscreen platform is chosen so that the library works on machines without a display.
// Raises EInvalidOperation when a non-widget QCoreApplication/QGuiApplication already runs.
QApplication* EnsureApplication();

// For graphics alone a QGuiApplication is enough: returns the running one (widgets or
// not), or creates a QApplication as above.
QGuiApplication* EnsureGuiApplication();

// True when a QApplication exists (created by us or by the host program).
bool ApplicationExists();

// True when the thread calling is the one that runs the application's event loop.
bool IsGuiThread();

// True once the application's event loop is quitting (an application that runs Qt's own
// loop ends through it) or the application is being destroyed.
bool Quitting();

}  // namespace kesto::qt
