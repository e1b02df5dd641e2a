// The main of every Windows test program: GoogleTest's, and before the program ends, a wait for any thread of
// it that Wine is still starting (support/win32/StartingThreads.h says why).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "support/win32/StartingThreads.h"

namespace {

// A thread is set up in a few milliseconds, even on a loaded machine of two cores; one that takes this long
// is not going to be.
constexpr std::chrono::seconds kThreadStartLimit{10};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!WaitForStartingThreads(kThreadStartLimit)) {
        std::fprintf(stderr,
                     "a thread of this program may still be starting (waited %lld s for it); the program "
                     "ends anyway\n",
                     static_cast<long long>(kThreadStartLimit.count()));
    }
    return result;
}
