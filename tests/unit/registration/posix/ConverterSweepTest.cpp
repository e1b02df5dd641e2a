// The whole-record converters with each GlobalAlloc failing in turn, on records that carry every kind of
// list. A copy is complete, every list given whole converted, or there is none: a record whose count leads
// to no list would have the host read from a null address. A copy that fails keeps nothing and leaves the
// given records (the events, which a conversion points at their copies) as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "registration/DefinitionConverters.h"
#include "registration/Definitions.h"
#include "support/DebugCapture.h"
#include "support/DefinitionRecords.h"
#include "support/DisarmedSeams.h"

namespace {

class ConverterSweepTest : public ::testing::Test, DisarmedSeams {
  protected:
    void SetUp() override {
        savedApiLevel_ = ApiLevel;
        ApiLevel = 9;
    }
    void TearDown() override { ApiLevel = savedApiLevel_; }

    // Runs the conversion with the n-th block failing, for n = 1, 2, ... until it takes fewer blocks; each
    // run must give a complete copy or none, and `check` sees each copy before its blocks are given back.
    template <typename Convert, typename Check>
    void Sweep(Convert convert, Check check) {
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 50) << "the sweep does not end";
            SCOPED_TRACE("GlobalAlloc " + std::to_string(n) + " fails");
            const long blocks = posix_testing::LiveGlobalBlocks();
            const long calls = posix_testing::GlobalAllocCalls();
            posix_testing::FailNthGlobalAlloc(n);
            const bool complete = check(convert());
            const bool reached = posix_testing::GlobalAllocCalls() - calls >= n;
            posix_testing::FailNthGlobalAlloc(0);
            EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks) << "blocks kept by a failed copy";
            if (!reached) {
                EXPECT_TRUE(complete) << "no copy without a failure";
                return;
            }
            EXPECT_FALSE(complete) << "a block failed, yet the copy is complete";
        }
    }

    DebugCapture capture;

  private:
    std::uint32_t savedApiLevel_ = 9;
};

TEST_F(ConverterSweepTest, AClassCopyIsCompleteOrThereIsNone) {
    ClassDefinition widget = {};
    widget.name = "Widget";
    ClassWithEveryList record(widget);
    EventDefinition eventsBefore[2];
    std::memcpy(eventsBefore, record.events, sizeof record.events);

    Sweep([&] { return ConvertClassToOldLayout(&record.cls); },
          [&](ClassDefinition* old) {
              if (!old) {
                  EXPECT_EQ(std::memcmp(record.events, eventsBefore, sizeof record.events), 0)
                      << "the given events still lead to copies that are gone";
                  return false;
              }
              EXPECT_EQ(old->methodCount, 3u);
              const bool complete = old->properties && old->methods && old->events && old->constants &&
                                    old->sharedMethods && old->sharedProperties;
              EXPECT_TRUE(complete) << "a copy whose count leads to no list";
              EXPECT_EQ(
                  record.events[1].words[1],
                  reinterpret_cast<DefinitionWord>(&reinterpret_cast<OldEventDefinition*>(old->events)[1]));
              std::memcpy(record.events, eventsBefore, sizeof record.events);
              for (void* list :
                   {static_cast<void*>(old->properties), static_cast<void*>(old->methods),
                    static_cast<void*>(old->events), static_cast<void*>(old->constants),
                    static_cast<void*>(old->sharedMethods), static_cast<void*>(old->sharedProperties)})
                  ZeroedFree(list);
              ZeroedFree(old);
              return complete;
          });
    EXPECT_TRUE(capture.lines().empty()) << "no memory is no wrong parameter";
}

TEST_F(ConverterSweepTest, AModuleCopyIsCompleteOrThereIsNone) {
    ModuleDefinition things = {};
    things.name = "Things";
    ModuleWithEveryList record(things);
    ModuleDefinition& module = record.module;

    Sweep([&] { return ConvertModuleToOldLayout(&module); },
          [&](OldModuleDefinition* old) {
              if (!old) return false;
              const bool complete =
                  old->methods && old->constants && old->properties && old->structures && old->enums;
              EXPECT_TRUE(complete) << "a copy whose count leads to no list";
              for (void* list : {static_cast<void*>(old->methods), static_cast<void*>(old->constants),
                                 static_cast<void*>(old->properties), static_cast<void*>(old->structures),
                                 static_cast<void*>(old->enums)})
                  ZeroedFree(list);
              ZeroedFree(old);
              return complete;
          });
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
