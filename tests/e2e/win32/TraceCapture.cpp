// On Windows the debugger output reaches only a debugger or an output monitor; the end-to-end program has
// neither yet, so the trace checks are skipped there.
#include "e2e/E2ePlatform.h"

namespace e2e {

struct TraceCapture::State {};

TraceCapture::TraceCapture() : state_(new State) {}

TraceCapture::~TraceCapture() {
    delete state_;
}

bool TraceCapture::supported() {
    return false;
}

std::vector<std::string> TraceCapture::takeLines() {
    return {};
}

}  // namespace e2e
