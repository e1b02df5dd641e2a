// A host may unload the plugin library when it is done with it: after start-up and members called from two
// threads (each with its own state in the library), dlclose unloads it, and nothing of it stays loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

#include "e2e/FreshProcess.h"
#include "e2e/StartPlugin.h"
#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr char kGetter[] = "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date";

TEST(LibraryUnloadTest, DlcloseUnloadsTheLibraryAfterMembersRanOnTwoThreads) {
    if (!e2e::ClaimFreshProcess()) return;
    void* library = dlopen(FILETIME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<void (*)(standin::HostResolver)>(dlsym(library, "REALPluginMain"));
    ASSERT_NE(entry, nullptr) << dlerror();
    {
        standin::StandInHost host{2020.02};
        entry(host.resolver());
        e2e::KeepRegisteredRecords(host);
        const standin::RegisteredMembers members(host);
        TemporaryFolder files;
        files.MakeFile("a.txt", "a");
        standin::HostObject item = host.makeFolderItem(files.PathOf("a.txt"));
        const auto readTime = [&] {
            standin::HostObject date = host.adopt(members.callGetter(kGetter, item, 1));
            EXPECT_NE(date, nullptr);
            if (date) host.release(date);
        };
        readTime();
        std::thread(readTime).join();
        host.release(item);
    }
    ASSERT_EQ(dlclose(library), 0) << dlerror();
    void* still = dlopen(FILETIME_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library stays loaded";
    if (still) dlclose(still);
}

}  // namespace
