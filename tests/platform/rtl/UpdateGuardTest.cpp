/*
 * Checks that a scope guard pairs BeginUpdate with EndUpdate on normal exit and on exceptions,
 * using a target that counts calls. A closing error must reach the caller, unless the body is
 * already throwing.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/UpdateGuard.h"

using namespace kesto;

namespace {

// Counts its bracket and can be told to fail when the bracket closes.
struct TBracketTarget {
    int Depth = 0;
    int Ends = 0;
    bool FailOnEnd = false;
    void BeginUpdate() { ++Depth; }
    void EndUpdate() {
        --Depth;
        ++Ends;
        // Thrown after the counters have changed, so Depth and Ends are right even when closing
        // fails.
        if (FailOnEnd) throw std::runtime_error("end failed");
    }
};

TEST(UpdateGuard, ClosesTheBracketOnEveryWayOut) {
    TBracketTarget T;
    {
        TUpdateGuard Update(&T);
        EXPECT_EQ(T.Depth, 1);
    }
    EXPECT_EQ(T.Depth, 0);
    EXPECT_EQ(T.Ends, 1);

    EXPECT_THROW(
        {
            TUpdateGuard Update(&T);
            throw std::logic_error("body failed");
        },
        std::logic_error);
    EXPECT_EQ(T.Depth, 0);
    EXPECT_EQ(T.Ends, 2);
}

TEST(UpdateGuard, AnErrorWhenClosingReachesTheCaller) {
    TBracketTarget T;
    T.FailOnEnd = true;
    EXPECT_THROW({ TUpdateGuard Update(&T); }, std::runtime_error);
    EXPECT_EQ(T.Depth, 0);
}

TEST(UpdateGuard, TheBodysErrorWinsOverOneWhenClosing) {
    TBracketTarget T;
    T.FailOnEnd = true;
    try {
        // The guard closes during stack unwinding here. An exception leaving its destructor at
        // that point would end the program through std::terminate.
        TUpdateGuard Update(&T);
        throw std::logic_error("body failed");
    } catch (const std::logic_error& E) {
        EXPECT_STREQ(E.what(), "body failed");
    }
    EXPECT_EQ(T.Depth, 0);
    EXPECT_EQ(T.Ends, 1);
}

}  // namespace
