// On Linux the plugin's debugger output is its standard error, one line per output call: the capture points
// file descriptor 2 at a temporary file while it lives.
#include <unistd.h>

#include <cstdio>

#include "e2e/E2ePlatform.h"

namespace e2e {

struct TraceCapture::State {
    std::FILE* file = nullptr;
    int savedStderr = -1;
    long readUpTo = 0;
};

TraceCapture::TraceCapture() : state_(new State) {
    std::fflush(stderr);
    state_->file = std::tmpfile();
    if (!state_->file) return;
    state_->savedStderr = dup(2);
    dup2(fileno(state_->file), 2);
}

TraceCapture::~TraceCapture() {
    if (state_->savedStderr >= 0) {
        std::fflush(stderr);
        dup2(state_->savedStderr, 2);
        close(state_->savedStderr);
    }
    if (state_->file) std::fclose(state_->file);
    delete state_;
}

std::vector<std::string> TraceCapture::takeLines() {
    std::vector<std::string> lines;
    if (!state_->file) return lines;
    std::fflush(stderr);
    std::fseek(state_->file, state_->readUpTo, SEEK_SET);
    std::string line;
    for (int c; (c = std::fgetc(state_->file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) lines.push_back(line);
    state_->readUpTo = std::ftell(state_->file);
    return lines;
}

}  // namespace e2e
