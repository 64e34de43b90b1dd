#include "platform/qt/QtApp.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace kesto::qt {

namespace {
// QApplication keeps references to argc and argv for its whole life.
int gArgc = 1;
char gArgv0[] = "kesto";
char* gArgv[] = {gArgv0, nullptr};

std::atomic<bool> gQuitting{false};
QCoreApplication* gWatched = nullptr;

// Notes when the application's loop quits; once per application object.
QApplication* WatchQuit(QApplication* App) {
    if (gWatched != App) {
        gWatched = App;
        QObject::connect(App, &QCoreApplication::aboutToQuit, App, [] { gQuitting = true; });
    }
    return App;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

QApplication* EnsureApplication() {
    static std::mutex creating;
    std::lock_guard<std::mutex> lock(creating);
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        if (auto* app = qobject_cast<QApplication*>(existing)) return WatchQuit(app);
        throw EInvalidOperation(u"A Qt application without widgets is already running");
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Deliberately never deleted: fonts, pixmaps and widgets made from it may live until exit.
    return WatchQuit(new QApplication(gArgc, gArgv));
}

bool Quitting() { return gQuitting.load() || QCoreApplication::closingDown(); }

QGuiApplication* EnsureGuiApplication() {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return gui;
    return EnsureApplication();
}

bool ApplicationExists() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace kesto::qt

// Under the leak checker: fontconfig keeps pattern caches for the life of the process that
// it no longer points to; they are neither ours nor growing, so they are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
