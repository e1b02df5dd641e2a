// The fixture of every unit test that calls the plugin: a fresh stand-in host, connected as the entry point
// connects one, tracing off. When the test ends it checks that the plugin left nothing behind: the host's
// reference audit is clean and (on POSIX, where the stand-in heap counts them) as many GlobalAlloc blocks are
// alive as when the test began.
//
//   class MyTest : public PluginFixture {};                    // host version 2020.02
//   TEST_F(MyTest, Works) { ReconnectHost(2011.04); ... }      // another version, or std::nullopt: none
//   HostString s = PluginString(host().makeString("abc", standin::kEncodingUTF8));
//   void* date = ReturnedNonNil(FileTimeToHostDate(time, 1));   // taken over from the plugin; Returned: may
//   be nil OverrideService("REALConvertString", reinterpret_cast<void*>(&MyConvert));  // the test's entry
//   point
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostTypes.h"
#include "standin/StandInHost.h"
#include "support/DateFields.h"

#if !defined(_WIN32)
#include "platform/posix/Testing.h"
#endif

class PluginFixture : public ::testing::Test {
  protected:
    static constexpr double kDefaultHostVersion = 2020.02;

    PluginFixture() : PluginFixture(kDefaultHostVersion) {}
    // version: what the host reports; std::nullopt: it does not offer "REALGetRBVersion".
    // The stand-in's seams are disarmed before the members of a derived fixture are made (a DebugCapture
    // installs its sink then) and again when the test ends.
    explicit PluginFixture(std::optional<double> version) : initialVersion_(version) {
#if !defined(_WIN32)
        posix_testing::ResetSeams();
#endif
    }

    void SetUp() override {
#if !defined(_WIN32)
        liveBlocksAtStart_ = posix_testing::LiveGlobalBlocks();
#endif
        DebugFlag = 0;
        ReconnectHost(initialVersion_);
    }

    void TearDown() override {
        DebugFlag = 0;
        if (host_) ExpectCleanAudit();
        overrides_.clear();
        overriding_ = nullptr;
        host_.reset();
        ConnectHost(nullptr);  // nothing may call into the host that is gone
#if !defined(_WIN32)
        posix_testing::ResetSeams();
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBlocksAtStart_)
            << "GlobalAlloc blocks left behind (or freed twice)";
#endif
    }

    // Replaces the host by a new one of this version and connects the plugin to it; the audit of the host
    // replaced is checked first.
    void ReconnectHost(std::optional<double> version) {
        if (host_) ExpectCleanAudit();
        overrides_.clear();
        host_.reset();
        host_ = std::make_unique<standin::StandInHost>(version);
        ConnectHost(host_->resolver());
    }

    // From now on the resolver answers this entry point for the name (null: the name is not offered); the
    // plugin is connected again, so its service cache starts empty. Every other name goes to the host, and
    // HostEntry gives the host's own entry point. A new host comes without overrides.
    void OverrideService(const std::string& name, void* entry) {
        overrides_[name] = entry;
        overriding_ = this;
        ConnectHost(&OverridingResolver);
    }
    void* HostEntry(const char* name) {
        return host_->resolver()(name);
    }

    standin::StandInHost& host() {
        return *host_;
    }

    // Takes over a value the plugin returned to the host, as the host does with a returned value; nil stays
    // null.
    void* Returned(HostObject value) {
        return host().adopt(HostSide(value));
    }
    // The same for a value the plugin must return: nil fails the test.
    void* ReturnedNonNil(HostObject value) {
        EXPECT_NE(value, nullptr) << "the plugin returned nil";
        return Returned(value);
    }

    // The six calendar fields of a Date or DateTime (-1 for a field that cannot be read).
    std::vector<std::int32_t> FieldsOf(void* date) {
        return DateFieldsOf(*host_, date);
    }

    void ExpectCleanAudit() {
        const standin::AuditReport report = host_->audit();
        EXPECT_TRUE(report.clean()) << report;
    }

    // The stand-in host's handles and the plugin's are the same addresses under different types.
    static HostString PluginString(void* string) {
        return static_cast<HostString>(string);
    }
    static HostObject PluginObject(void* object) {
        return static_cast<HostObject>(object);
    }
    static void* HostSide(const void* value) {
        return const_cast<void*>(value);
    }

  private:
    static void* OverridingResolver(const char* name) {
        auto found = overriding_->overrides_.find(name);
        if (found != overriding_->overrides_.end()) return found->second;
        return overriding_->host_->resolver()(name);
    }

    static inline PluginFixture* overriding_ = nullptr;
    std::map<std::string, void*> overrides_;
    std::optional<double> initialVersion_;
    std::unique_ptr<standin::StandInHost> host_;
#if !defined(_WIN32)
    long liveBlocksAtStart_ = 0;
#endif
};
