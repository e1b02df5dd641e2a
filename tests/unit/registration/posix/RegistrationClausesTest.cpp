// The declaration rewriting of the module form, the 1000-byte bound on it, and the plugin name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "registration/DeclarationClauses.h"
#include "registration/HeapText.h"
#include "registration/Registration.h"
#include "support/DebugCapture.h"

namespace {

// Takes over a heap text the rewriting returned.
std::optional<std::string> Take(char* text) {
    if (!text) return std::nullopt;
    std::string copy = text;
    FreeHeapText(text);
    return copy;
}

std::optional<std::string> Extends(const std::string& declaration) {
    return Take(AddExtendsClause(declaration.c_str(), "FolderItem"));
}

std::optional<std::string> Assigns(const std::string& text) {
    return Take(AddAssignsClause(CopyHeapText(text.c_str())));
}

class RegistrationClausesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DebugFlag = 0;
        savedName_ = PluginName;
    }
    void TearDown() override { PluginName = savedName_; }
    DebugCapture capture;

  private:
    const char* savedName_ = nullptr;
};

struct RewriteCase {
    const char* declaration;
    const char* getter;  // AddExtendsClause
    const char* setter;  // AddAssignsClause of the getter form
};

TEST_F(RegistrationClausesTest, DeclarationsGetTheExtendsClauseAndSettersTheAssignsClause) {
    const RewriteCase cases[] = {
        {"ModificationDateXKZ(UTC as boolean = false) as date",
         "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
         "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"},
        {"AccessDateTimeXKZ(UTC as boolean = false) as DateTime",
         "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
         "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)"},
        {"AddedToDirectoryDateXKZ as date", "AddedToDirectoryDateXKZ(extends ref as FolderItem) as date",
         "AddedToDirectoryDateXKZ(extends ref as FolderItem, assigns value as date)"},
        {"Touch", "Touch(extends ref as FolderItem)", "Touch(extends ref as FolderItem, assigns value)"},
        // A list opened and never closed: the setter falls back to the first blank.
        {"Open(a as integer", "Open(extends ref as FolderItem, a as integer",
         "Open(extends(assigns value ref as FolderItem, a as integer)"},
    };
    for (const RewriteCase& c : cases) {
        const std::optional<std::string> getter = Extends(c.declaration);
        ASSERT_TRUE(getter) << c.declaration;
        EXPECT_EQ(*getter, c.getter);
        EXPECT_EQ(Assigns(*getter), std::optional<std::string>(c.setter)) << c.declaration;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RegistrationClausesTest, ATextWithNeitherParenthesisNorBlankCannotTakeTheAssignsClause) {
    EXPECT_EQ(Assigns("Bare"), std::nullopt);
    const std::vector<std::string> expected = {"XKZ Debug: Error: Keine Klammer in der Deklaration Bare"};
    EXPECT_EQ(capture.lines(), expected) << "written whatever the trace switch says";
}

TEST_F(RegistrationClausesTest, AddAssignsClauseStartsAtTheFirstClosingParenthesis) {
    EXPECT_EQ(Assigns("F(a as x) (b) as y"), std::optional<std::string>("F(a as x, assigns value (b) as y)"));
    EXPECT_EQ(Assigns("F as y"), std::optional<std::string>("F(assigns value as y)"));
}

// A clause written into the middle of the buffer gets the room left before its last byte (so the text takes
// at most 998 characters); a bare name is rewritten into the whole buffer (999). One character more makes
// the rewrite fail instead of registering a declaration cut short.
TEST_F(RegistrationClausesTest, ARewriteThatDoesNotFitItsBufferFails) {
    const std::string extends = "(extends ref as FolderItem)";
    // Declarations whose getter form is exactly `length` characters long.
    auto parenthesised = [&](std::size_t length) {
        const std::string head = "NNNNNNNNNN(extends ref as FolderItem, ";
        const std::string tail = ") as date";
        return "NNNNNNNNNN(" + std::string(length - head.size() - tail.size(), 'p') + tail;
    };
    auto blank = [&](std::size_t length) {
        const std::string tail = " as date";
        return std::string(length - extends.size() - tail.size(), 'S') + tail;
    };
    auto bare = [&](std::size_t length) { return std::string(length - extends.size(), 'B'); };
    struct BoundCase {
        const char* form;
        std::function<std::string(std::size_t)> declaration;
        std::size_t longest;
    };
    const BoundCase cases[] = {
        {"parenthesised", parenthesised, 998}, {"blank", blank, 998}, {"bare", bare, 999}};
    for (const BoundCase& c : cases) {
        const std::optional<std::string> fits = Extends(c.declaration(c.longest));
        ASSERT_TRUE(fits) << c.form;
        EXPECT_EQ(fits->size(), c.longest) << c.form;
        EXPECT_EQ(Extends(c.declaration(c.longest + 1)), std::nullopt) << c.form;
    }
    // A declaration whose name alone overruns the buffer.
    EXPECT_EQ(Extends(std::string(1200, 'N') + "(UTC as boolean) as date"), std::nullopt);

    // The setter form of a parenthesised declaration is 15 characters longer than its getter form.
    const std::optional<std::string> setter = Assigns(*Extends(parenthesised(983)));
    ASSERT_TRUE(setter);
    EXPECT_EQ(setter->size(), 998u);
    EXPECT_EQ(Assigns(*Extends(parenthesised(984))), std::nullopt);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RegistrationClausesTest, SetPluginNameWarnsOncePerBlankAndKeepsTheName) {
    static const char kName[] = "File Time X";
    SetPluginName(kName);
    EXPECT_EQ(PluginName, kName) << "the text itself is kept, not a copy";
    const std::string warning = "XKZ Debug: Warning: plugin name containts space character File Time X";
    EXPECT_EQ(capture.lines(), std::vector<std::string>({warning, warning}));

    capture.clear();
    SetPluginName("FileTime");
    EXPECT_STREQ(PluginName, "FileTime");
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
