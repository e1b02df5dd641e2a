// Every seam of the POSIX stand-in disarmed when a test begins and again when it ends. As the first base of a
// fixture it acts before the fixture's members are made, so that one that arms a seam (a DebugCapture
// installs its sink) keeps it.
#pragma once

#include "platform/posix/Testing.h"

class DisarmedSeams {
  public:
    DisarmedSeams() { posix_testing::ResetSeams(); }
    ~DisarmedSeams() { posix_testing::ResetSeams(); }
    DisarmedSeams(const DisarmedSeams&) = delete;
    DisarmedSeams& operator=(const DisarmedSeams&) = delete;
};
