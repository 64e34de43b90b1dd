// The Qt application created on first need, in fresh child processes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>

#include "platform/qt/QtApp.h"
#include "platform/rtl/SysUtils.h"

namespace kesto {
namespace {

// Clears the platform and display variables before the first call, because the platform is chosen
// when the application is created. The result leaves the child process as its exit code, 0 for
// success.
[[noreturn]] void CreateWithoutDisplay() {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    QApplication* app = qt::EnsureApplication();
    const bool ok = app && qt::EnsureApplication() == app && qt::ApplicationExists() && qt::IsGuiThread() &&
                    QGuiApplication::platformName() == QLatin1String("offscreen");
    std::exit(ok ? 0 : 1);
}

[[noreturn]] void CreateBesideCoreApplication() {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    bool refused = false;
    try {
        qt::EnsureApplication();
    } catch (const EInvalidOperation&) {
        refused = true;
    }
    // A core application alone does not count as existing here: ApplicationExists must still be
    // false after the refusal.
    std::exit(refused && !qt::ApplicationExists() && qt::IsGuiThread() ? 0 : 1);
}

class QtAppDeath : public ::testing::Test {
protected:
    // The threadsafe style starts the test program anew for the child, so no application created
    // by an earlier test is already there.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QtAppDeath, WithoutDisplayTheOffscreenPlatformIsChosen) {
    EXPECT_EXIT(CreateWithoutDisplay(), ::testing::ExitedWithCode(0), "");
}

TEST_F(QtAppDeath, AHostsApplicationWithoutWidgetsIsNotReplaced) {
    EXPECT_EXIT(CreateBesideCoreApplication(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kesto
