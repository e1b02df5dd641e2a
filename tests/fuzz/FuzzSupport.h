// What the fuzz targets share: invariant checks that stop the run (libFuzzer then keeps the input as a crash
// artifact), and a session on a fresh stand-in host that, when it ends, insists that the plugin gave back
// every host reference and every GlobalAlloc block it took and wrote no overlong trace line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostTypes.h"
#include "hostapi/TextEncodings.h"
#include "platform/posix/Testing.h"
#include "standin/StandInHost.h"

[[noreturn]] inline void FuzzFailure(const char* condition, const char* file, int line,
                                     const std::string& detail) {
    std::fprintf(stderr, "\n*** invariant failed at %s:%d: %s\n    %s\n", file, line, condition,
                 detail.c_str());
    std::abort();
}

// FUZZ_CHECK(a == b, "what was expected " << a << " " << b);
#define FUZZ_CHECK(condition, detail)                                      \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::ostringstream fuzzDetail;                                 \
            fuzzDetail << detail;                                          \
            FuzzFailure(#condition, __FILE__, __LINE__, fuzzDetail.str()); \
        }                                                                  \
    } while (0)

class FuzzHostSession {
  public:
    // version: what the host reports; none: it does not offer "REALGetRBVersion".
    explicit FuzzHostSession(std::optional<double> version) : host_(version) {
        posix_testing::ResetSeams();
        blocksAtStart_ = posix_testing::LiveGlobalBlocks();
        lines_ = 0;
        posix_testing::SetDebugOutputSink(&CountLine, nullptr);
        DebugFlag = 0;
        ConnectHost(host_.resolver());
    }
    FuzzHostSession(const FuzzHostSession&) = delete;
    FuzzHostSession& operator=(const FuzzHostSession&) = delete;

    // The values the test made must be released (or left to the host) before the session ends; only what
    // the plugin holds is audited.
    ~FuzzHostSession() {
        DebugFlag = 0;
        posix_testing::ResetSeams();
        ConnectHost(nullptr);
        const standin::AuditReport report = host_.audit();
        FUZZ_CHECK(report.clean(), report);
        FUZZ_CHECK(posix_testing::LiveGlobalBlocks() == blocksAtStart_,
                   "GlobalAlloc blocks alive: " << posix_testing::LiveGlobalBlocks() << ", at the start "
                                                << blocksAtStart_);
    }

    standin::StandInHost& host() { return host_; }
    // Trace lines written since the session began.
    static long lines() { return lines_; }

    static HostString PluginString(void* string) { return static_cast<HostString>(string); }
    static void* HostSide(const void* value) { return const_cast<void*>(value); }

  private:
    static void CountLine(const char* line, void*) {
        const std::size_t length = std::strlen(line);
        FUZZ_CHECK(length < kDebugLineCapacity, "a trace line of " << length << " characters");
        ++lines_;
    }

    standin::StandInHost host_;
    long blocksAtStart_ = 0;
    static inline long lines_ = 0;
};

// The encoding codes the text bridge tells apart, and one that neither the plugin's table nor the host's
// knows; a fuzzer picks one of them most of the time and any 32-bit code otherwise.
constexpr TextEncoding kFuzzEncodings[] = {
    kTextEncodingMacRoman,   kTextEncodingISOLatin1, kTextEncodingWindowsLatin1,
    kTextEncodingUndeclared, kTextEncodingASCII,     kTextEncodingUTF8,
    kREALTextEncodingUTF16,  kREALTextEncodingUTF32, 0x00000A01,
};

inline bool HasByteAbove7F(const std::string& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) return true;
    return false;
}

// The host versions that choose different roads in the text bridge: none reported, before 2012 (two-step
// builds, converted strings), 2012 (one-step builds, string data), 2013 and later (the host converts UTF-32).
inline std::optional<double> FuzzHostVersion(unsigned choice) {
    switch (choice % 5) {
        case 0:
            return std::nullopt;
        case 1:
            return 2011.04;
        case 2:
            return 2012.0;
        case 3:
            return 2013.0;
        default:
            return 2020.02;
    }
}
