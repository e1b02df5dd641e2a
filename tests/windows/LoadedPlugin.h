// The fixture of the end-to-end tests on Windows: FileTime.dll loaded afresh for each test from beside this
// program, with LoadLibraryW, and started as the host starts it (REALPluginMain with the stand-in host's
// resolver); members are then called by their registered declarations. At the end the reference audit must
// be clean (the shared zero-offset TimeZone, which the plugin keeps for the life of the process, excepted)
// and the library is unloaded, so that the next test starts with a plugin in its load state.
//
//   class MyTest : public LoadedPluginTest {};
//   HostObject item = Item(L"C:\\data\\a.txt");
//   HostObject date = Adopt(members().callGetter(
//       "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date", item, 1));
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"

using HostObject = standin::HostObject;

class LoadedPluginTest : public ::testing::Test {
  protected:
    static constexpr double kHostVersion = 2020.02;

    void SetUp() override;
    void TearDown() override;

    standin::StandInHost& host() { return *host_; }
    const standin::RegisteredMembers& members() { return *members_; }

    // A FolderItem whose path the host hands out in UTF-16 (or in the given encoding); the test's own.
    HostObject Item(const std::wstring& path, standin::TextEncoding encoding = standin::kEncodingUTF16);
    // Takes over a value the plugin returned; null stays null.
    HostObject Adopt(HostObject value) { return value ? host_->adopt(value) : nullptr; }

    // The calendar fields of a host Date or DateTime, "YYYY-MM-DD hh:mm:ss".
    std::string Fields(HostObject date);
    double GMTOffset(HostObject date);

  private:
    std::unique_ptr<standin::StandInHost> host_;
    HMODULE library_ = nullptr;
    std::unique_ptr<standin::RegisteredMembers> members_;
};
