// The two forms of a path on Linux, through the members: a path that begins with '/' is the system's own,
// where a backslash, '*' and '?' are characters of a name and a folder may end in '/'; any other path is in
// Windows form, where each backslash separates names and a pattern names nothing. Either way a member acts on
// the item the path names and on no other, and a path with a NUL inside the host's length names none.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "files/ExchangeFiles.h"
#include "files/FolderItemDates.h"
#include "hostapi/TextEncodings.h"
#include "support/FileFeatureFixture.h"
#include "support/SystemFileTimes.h"

namespace {

constexpr SystemTime kBackslashNamed = {1400000000, 0};
constexpr SystemTime kNested = {1450000000, 0};
// 2021-03-04 05:06:07 UTC.
constexpr std::int64_t kNewSeconds = 1614834367;

class PathFormsTest : public FileFeatureFixture {
  protected:
    // "x\y.txt" beside a folder "x" that holds "y.txt", each with a time of its own.
    void SetUp() override {
        FileFeatureFixture::SetUp();
        backslashNamed_ = folder.MakeFile("x\\y.txt", "backslash-named");
        folder.MakeFolder("x");
        nested_ = folder.MakeFile("x/y.txt", "nested");
        SetSystemTimes(backslashNamed_, kBackslashNamed, kBackslashNamed);
        SetSystemTimes(nested_, kNested, kNested);
    }

    std::int64_t ModificationSecondsThroughGetter(const std::string& path) {
        void* date = Returned(getModificationDateXKZ(Item(path), 1));
        if (!date) return -1;
        const auto fields = FieldsOf(date);
        std::tm tm{};
        tm.tm_year = fields[0] - 1900;
        tm.tm_mon = fields[1] - 1;
        tm.tm_mday = fields[2];
        tm.tm_hour = fields[3];
        tm.tm_min = fields[4];
        tm.tm_sec = fields[5];
        return static_cast<std::int64_t>(timegm(&tm));
    }

    void SetModification(const std::string& path) {
        const auto f = UTCFieldsOf(kNewSeconds);
        setModificationDateXKZ(Item(path), 1,
                               PluginObject(host().makeDate(f[0], f[1], f[2], f[3], f[4], f[5], 0.0)));
    }

    std::string backslashNamed_;
    std::string nested_;
};

TEST_F(PathFormsTest, APosixPathKeepsItsBackslashes) {
    EXPECT_EQ(ModificationSecondsThroughGetter(backslashNamed_), kBackslashNamed.seconds);

    SetModification(backslashNamed_);
    EXPECT_EQ(SystemFileTimesOf(backslashNamed_).modification.seconds, kNewSeconds);
    EXPECT_EQ(SystemFileTimesOf(nested_).modification, kNested);

    folder.MakeFile("other.txt", "other");
    EXPECT_EQ(ExchangeFilesXKZ(Item(backslashNamed_), Item(folder.PathOf("other.txt"))), 0);
    const std::map<std::string, std::string> expected = {
        {"x\\y.txt", "other"}, {"other.txt", "backslash-named"}, {"x", "<folder>"}};
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(TemporaryFolder::EntriesOf(folder.PathOf("x")),
              (std::map<std::string, std::string>{{"y.txt", "nested"}}));
}

TEST_F(PathFormsTest, APathInWindowsFormSeparatesAtEachBackslash) {
    const std::string windowsForm = WithBackslashes(nested_);
    ASSERT_EQ(windowsForm.find('/'), std::string::npos);
    EXPECT_EQ(ModificationSecondsThroughGetter(windowsForm), kNested.seconds);

    SetModification(windowsForm);
    EXPECT_EQ(SystemFileTimesOf(nested_).modification.seconds, kNewSeconds);
    EXPECT_EQ(SystemFileTimesOf(backslashNamed_).modification, kBackslashNamed);
}

TEST_F(PathFormsTest, APosixFolderPathEndingInASlashIsReadAndWrittenAlike) {
    const std::string withSlash = folder.PathOf("x") + "/";
    SetSystemTimes(folder.PathOf("x"), kNested, kNested);
    EXPECT_EQ(ModificationSecondsThroughGetter(withSlash), kNested.seconds);

    SetModification(withSlash);
    EXPECT_EQ(SystemFileTimesOf(folder.PathOf("x")).modification.seconds, kNewSeconds);
    EXPECT_EQ(ModificationSecondsThroughGetter(withSlash), kNewSeconds);

    // A file is no folder: with a slash it names nothing, for the getter and the setter alike.
    EXPECT_EQ(ModificationSecondsThroughGetter(nested_ + "/"), -1);
    SetModification(nested_ + "/");
    EXPECT_EQ(SystemFileTimesOf(nested_).modification, kNested);
}

// The Windows rules of names are not a POSIX path's: there `*` and `?` are characters of a name and NUL is a
// name like any other, so the setter writes such a file and the exchange swaps it.
TEST_F(PathFormsTest, APosixPathKeepsPatternCharactersAndDeviceNamesAsNames) {
    const std::string starred = folder.MakeFile("a*b?.txt", "starred");
    const std::string nul = folder.MakeFile("NUL", "nul");
    SetSystemTimes(starred, kNested, kNested);

    SetModification(starred);
    EXPECT_EQ(SystemFileTimesOf(starred).modification.seconds, kNewSeconds);

    EXPECT_EQ(ExchangeFilesXKZ(Item(starred), Item(nul)), 0);
    EXPECT_EQ(TemporaryFolder::EntriesOf(folder.path()).at("a*b?.txt"), "nul");
    EXPECT_EQ(TemporaryFolder::EntriesOf(folder.path()).at("NUL"), "starred");
}

TEST_F(PathFormsTest, APosixNameWithPatternCharactersIsReadAndWrittenExactly) {
    // Beside items that the names would match as patterns, with times of their own.
    const std::string star = folder.MakeFile("a*b.txt", "star");
    const std::string question = folder.MakeFile("a?b.txt", "question");
    const std::string matched = folder.MakeFile("axb.txt", "matched");
    SetSystemTimes(star, kBackslashNamed, kBackslashNamed);
    SetSystemTimes(question, kBackslashNamed, kBackslashNamed);
    SetSystemTimes(matched, kNested, kNested);
    for (const std::string& path : {star, question}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ModificationSecondsThroughGetter(path), kBackslashNamed.seconds);
        SetModification(path);
        EXPECT_EQ(SystemFileTimesOf(path).modification.seconds, kNewSeconds);
        EXPECT_EQ(ModificationSecondsThroughGetter(path), kNewSeconds);
    }
    EXPECT_EQ(SystemFileTimesOf(matched).modification, kNested);

    EXPECT_EQ(ExchangeFilesXKZ(Item(star), Item(question)), 0);
    EXPECT_EQ(folder.Entries().at("a*b.txt"), "question");
    EXPECT_EQ(folder.Entries().at("a?b.txt"), "star");

    // In Windows form the same names are patterns: the getter finds nothing rather than another item.
    EXPECT_EQ(ModificationSecondsThroughGetter(WithBackslashes(star)), -1);
}

// The host's length counts every unit: a path that holds a NUL is not read as the shorter path before it,
// whichever road its text takes to UTF-16.
TEST_F(PathFormsTest, APathWithANulInsideTheHostsLengthNamesNothing) {
    const std::string shorter = folder.MakeFile("b", "shorter");
    const std::string other = folder.MakeFile("other.txt", "other");
    SetSystemTimes(shorter, kNested, kNested);
    using namespace std::string_literals;
    const std::string paths[] = {shorter + "\0.txt"s, shorter + "\0"s};
    const TextEncoding encodings[] = {kTextEncodingUTF8, kREALTextEncodingUTF16};
    for (const std::string& path : paths) {
        for (const TextEncoding encoding : encodings) {
            SCOPED_TRACE(std::to_string(path.size()) + " bytes, encoding " + std::to_string(encoding));
            HostObject item = Item(path, encoding);
            EXPECT_EQ(Returned(getModificationDateXKZ(item, 1)), nullptr);
            EXPECT_EQ(Returned(getAccessDateXKZ(item, 0)), nullptr);
            const auto f = UTCFieldsOf(kNewSeconds);
            setModificationDateXKZ(item, 1,
                                   PluginObject(host().makeDate(f[0], f[1], f[2], f[3], f[4], f[5], 0.0)));
            EXPECT_EQ(ExchangeFilesXKZ(item, Item(other)), -1);
            EXPECT_EQ(ExchangeFilesXKZ(Item(other), item), -1);
        }
    }
    EXPECT_EQ(SystemFileTimesOf(shorter).modification, kNested);
    EXPECT_EQ(
        folder.Entries(),
        (std::map<std::string, std::string>{
            {"b", "shorter"}, {"other.txt", "other"}, {"x", "<folder>"}, {"x\\y.txt", "backslash-named"}}));
    EXPECT_TRUE(posix_testing::ShellOperations().empty()) << "nothing renamed";
}

}  // namespace
