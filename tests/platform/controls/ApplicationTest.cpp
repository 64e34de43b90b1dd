// The application object: an application that ends through the toolkit's own event loop
// (not Terminate) counts as terminated from the moment that loop quits.
#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

#include "ControlsTestSupport.h"

namespace kesto::test {
namespace {

// Run in a child process: a quit loop cannot be started again.
void QuitThroughTheToolkitLoop() {
    Application->Initialize();
    if (Application->Terminated()) std::exit(2);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    std::exit(Application->Terminated() ? 0 : 1);
}

TEST(ApplicationDeathTest, QuittingTheToolkitLoopTerminates) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitThroughTheToolkitLoop(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kesto::test
