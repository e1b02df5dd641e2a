// Every function behind a FolderItem date member, and ExchangeFilesXKZ, given a nil FolderItem: one
// NilObjectException "folderitem is nil" with error number 0, a nil result, and nothing asked of the files.
// The members without a counterpart also answer nil for a real FolderItem, without asking for its path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/ExchangeFiles.h"
#include "files/FolderItemDates.h"
#include "support/PluginFixture.h"

namespace {

// Gives getters and setters one callable shape, so that a single loop can drive all of them with
// the same checks.
struct Member {
    const char* name;
    // Calls the function with the FolderItem (and the other arguments the host passes); the result, or
    // null for a setter.
    std::function<HostObject(HostObject item, HostObject value)> call;
    // Picks the rows for the last test only. The nil test ignores it, because a nil FolderItem
    // must raise whether or not the member has a counterpart.
    bool worksOnThisPlatform;
};

// The function is a template argument, so the lambda captures nothing and each member gets a
// wrapper of its own. The integer argument is fixed at 1.
template <HostObject (*Get)(HostObject, std::uint32_t)>
Member GetterMember(const char* name, bool works) {
    return {name, [](HostObject item, HostObject) { return Get(item, 1); }, works};
}
// For the getters that take no integer argument. They are entered as not working here, with no
// parameter to say otherwise.
template <HostObject (*Get)(HostObject)>
Member AddedMember(const char* name) {
    return {name, [](HostObject item, HostObject) { return Get(item); }, false};
}
// A setter has no result, so the wrapper answers null to fit the shared check. For setters that
// check therefore proves nothing, and the exception and call counts carry the test.
template <void (*Set)(HostObject, std::uint32_t, HostObject)>
Member SetterMember(const char* name, bool works) {
    return {name,
            [](HostObject item, HostObject value) {
                Set(item, 1, value);
                return HostObject{nullptr};
            },
            works};
}

// Built on the first call and then shared by the tests. Of the 22 rows, 12 work on this platform
// (modification, creation and access, each read and written, as Date and as DateTime) and 10 do
// not.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        GetterMember<&getModificationDateXKZ>("getModificationDateXKZ", true),
        SetterMember<&setModificationDateXKZ>("setModificationDateXKZ", true),
        GetterMember<&getCreationDateXKZ>("getCreationDateXKZ", true),
        SetterMember<&setCreationDateXKZ>("setCreationDateXKZ", true),
        GetterMember<&getAccessDateXKZ>("getAccessDateXKZ", true),
        SetterMember<&setAccessDateXKZ>("setAccessDateXKZ", true),
        GetterMember<&getBackupDateXKZ>("getBackupDateXKZ", false),
        SetterMember<&setBackupDateXKZ>("setBackupDateXKZ", false),
        GetterMember<&getAttributeModificationDateXKZ>("getAttributeModificationDateXKZ", false),
        SetterMember<&setAttributeModificationDateXKZ>("setAttributeModificationDateXKZ", false),
        AddedMember<&getAddedToDirectoryDateXKZ>("getAddedToDirectoryDateXKZ"),
        GetterMember<&getModificationDateTimeXKZ>("getModificationDateTimeXKZ", true),
        SetterMember<&setModificationDateTimeXKZ>("setModificationDateTimeXKZ", true),
        GetterMember<&getCreationDateTimeXKZ>("getCreationDateTimeXKZ", true),
        SetterMember<&setCreationDateTimeXKZ>("setCreationDateTimeXKZ", true),
        GetterMember<&getAccessDateTimeXKZ>("getAccessDateTimeXKZ", true),
        SetterMember<&setAccessDateTimeXKZ>("setAccessDateTimeXKZ", true),
        GetterMember<&getBackupDateTimeXKZ>("getBackupDateTimeXKZ", false),
        SetterMember<&setBackupDateTimeXKZ>("setBackupDateTimeXKZ", false),
        GetterMember<&getAttributeModificationDateTimeXKZ>("getAttributeModificationDateTimeXKZ", false),
        SetterMember<&setAttributeModificationDateTimeXKZ>("setAttributeModificationDateTimeXKZ", false),
        AddedMember<&getAddedToDirectoryDateTimeXKZ>("getAddedToDirectoryDateTimeXKZ"),
    };
    return members;
}

class FileMembersNilTest : public PluginFixture {
  protected:
    // Exactly one exception was raised since the last check, the one for a nil FolderItem.
    void ExpectOneNilObjectException() {
        const auto& raised = host().raised();
        // A failed assertion leaves only this helper, not the calling test, and seen_ then keeps
        // its old value, so the checks that follow in the same loop may fail as well.
        ASSERT_EQ(raised.size(), seen_ + 1);
        const standin::RaisedException& last = raised.back();
        EXPECT_EQ(last.className, "NilObjectException");
        EXPECT_EQ(last.message, std::optional<std::string>("folderitem is nil"));
        EXPECT_EQ(last.errorNumber, 0);
        // Moves the mark forward, so the next call again has to add exactly one.
        seen_ = raised.size();
    }

  private:
    // How many raised exceptions have been checked so far. The host's list grows during a test,
    // and this mark turns it into a check per call.
    std::size_t seen_ = 0;
};

TEST_F(FileMembersNilTest, EveryDateMemberRaisesForANilFolderItem) {
    // Pins the size of the table, so a row dropped by mistake fails here instead of silently
    // narrowing the test.
    ASSERT_EQ(Members().size(), 22u);
    // A real date, so that the nil FolderItem is the only thing a setter has to complain about.
    HostObject value = PluginObject(host().makeDate(2021, 3, 4, 5, 6, 7));
    for (const Member& member : Members()) {
        SCOPED_TRACE(member.name);
        EXPECT_EQ(member.call(nullptr, value), nullptr);
        ExpectOneNilObjectException();
    }
    // Counted over the whole loop: not one of the 22 calls may get as far as asking for a path.
    EXPECT_EQ(host().calls("REALpathFromFolderItem"), 0);
    EXPECT_EQ(host().calls("REALGetPropValueInteger"), 0) << "the value is not read";
}

// With both arguments nil there must still be one exception, not one for each.
TEST_F(FileMembersNilTest, ExchangeRaisesOnceForEitherOrBothNil) {
    HostObject item = PluginObject(host().makeFolderItem("C:\\a.txt"));
    const struct {
        const char* name;
        HostObject first, second;
    } cases[] = {{"first", nullptr, item}, {"second", item, nullptr}, {"both", nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExchangeFilesXKZ(c.first, c.second), 0);
        ExpectOneNilObjectException();
    }
    // The valid item stands second in one case and first in another, and in neither is its path
    // asked for. Both arguments therefore have to be checked before either is used.
    EXPECT_EQ(host().pathRequests(HostSide(item)), 0);
    // Whatever was locked during the three calls must have been released, on the way out through
    // an exception too.
    EXPECT_EQ(host().refs(HostSide(item)).locks, 0);
}

TEST_F(FileMembersNilTest, MembersWithoutACounterpartAnswerNilWithoutAskingForThePath) {
    HostObject item = PluginObject(host().makeFolderItem("C:\\a.txt"));
    HostObject value = PluginObject(host().makeDate(2021, 3, 4, 5, 6, 7));
    for (const Member& member : Members()) {
        // Leaves the 10 members for backup, attribute modification and added-to-directory dates.
        if (member.worksOnThisPlatform) continue;
        SCOPED_TRACE(member.name);
        // The item is real this time, so a null result comes from the missing counterpart and not
        // from the nil check.
        EXPECT_EQ(member.call(item, value), nullptr);
    }
    EXPECT_EQ(host().pathRequests(HostSide(item)), 0);
    EXPECT_EQ(host().refs(HostSide(item)).locks, 0);
    // A setter without a counterpart must not read the date it was given either.
    EXPECT_EQ(host().calls("REALGetPropValueInteger"), 0);
    // Unlike a nil FolderItem, a missing counterpart is not reported as an error: the caller just
    // gets nil.
    EXPECT_TRUE(host().raised().empty());
}

}  // namespace
