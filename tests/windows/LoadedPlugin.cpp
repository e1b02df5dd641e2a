/*
 * Takes a plugin library through one whole life per test. SetUp creates the host, loads the
 * library, passes the host's resolver to its entry point and only then builds the view of the
 * registered members, which exist once the entry point has run. TearDown audits the references
 * while host and library are both still there, then drops the members, the library and the host in
 * that order.
 */
#include "LoadedPlugin.h"

#include <cstdio>

#include "Win32Files.h"

namespace {

using PluginMain = void (*)(standin::HostResolver);

std::wstring LibraryBesideThisProgram() {
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, sizeof program / sizeof program[0]);
    std::wstring path(program, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + wintest::Wide(FILETIME_LIBRARY_NAME);
}

}  // namespace

void LoadedPluginTest::SetUp() {
    host_ = std::make_unique<standin::StandInHost>(kHostVersion);
    const std::wstring path = LibraryBesideThisProgram();
    library_ = LoadLibraryW(path.c_str());
    ASSERT_NE(library_, nullptr) << "LoadLibraryW " << wintest::Utf8(path) << ": error " << GetLastError();
    auto main =
        reinterpret_cast<PluginMain>(reinterpret_cast<void*>(GetProcAddress(library_, "REALPluginMain")));
    ASSERT_NE(main, nullptr) << "no REALPluginMain";
    main(host_->resolver());
    members_ = std::make_unique<standin::RegisteredMembers>(*host_);
    ASSERT_TRUE(members_->problems().empty()) << members_->problems().front();
}

void LoadedPluginTest::TearDown() {
    // TearDown also runs after a failed assertion in SetUp, so the library and members may be null
    // here.
    if (host_) {
        // The plugin keeps one reference to the zero-offset TimeZone it shares between UTC DateTimes.
        for (HostObject zone : host_->instances("TimeZone")) {
            if (host_->integerProperty(zone, "SecondsFromGMT") == 0) host_->allowPluginHold(zone, 1);
        }
        const standin::AuditReport report = host_->audit();
        EXPECT_TRUE(report.clean()) << report;
    }
    members_.reset();
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
    host_.reset();
}

HostObject LoadedPluginTest::Item(const std::wstring& path, standin::TextEncoding encoding) {
    return host_->makeFolderItem(wintest::Utf8(path), encoding);
}

std::string LoadedPluginTest::Fields(HostObject date) {
    if (!date) return "nil";
    // A property that cannot be read shows as -1, which no expected date text contains.
    auto field = [&](const char* name) { return host_->integerProperty(date, name).value_or(-1); };
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", field("Year"), field("Month"),
                  field("Day"), field("Hour"), field("Minute"), field("Second"));
    return text;
}

double LoadedPluginTest::GMTOffset(HostObject date) {
    return host_->doubleProperty(date, "GMTOffset").value_or(-99.0);
}
