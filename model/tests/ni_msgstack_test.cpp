// The message stack: push order, the 30-entry bound, clearing.
#include <gtest/gtest.h>

#include <string>

#include "ni_msgstack.h"

// The fixture clears the shared stack before and after each test, so entries pushed by one test
// never appear in another.
class MessageStack : public testing::Test {
protected:
    void SetUp() override { NC_ClearMessages(); }
    void TearDown() override { NC_ClearMessages(); }
};

TEST_F(MessageStack, KeepsThirtyEntriesOldestFirst)
{
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(NC_PushMessage(("message " + std::to_string(i)).c_str(), NC_SEVERITY_ERROR,
                                 "module.cpp", uint32_t(i)), 0);
    // The 31st push is refused with 1 and the count stays 30; it does not displace the oldest,
    // since e[0] is still "message 0".
    EXPECT_EQ(NC_PushMessage("one too many", NC_SEVERITY_ERROR, "module.cpp", 99), 1);
    EXPECT_EQ(NC_MessageCount(), 30);
    const NcMessageEntry *e;
    int n;
    ASSERT_EQ(NC_GetMessages(&e, &n), 0);
    ASSERT_EQ(n, 30);
    EXPECT_STREQ(e[0].text, "message 0");
    EXPECT_STREQ(e[29].text, "message 29");
    EXPECT_STREQ(e[29].source, "module.cpp");
    EXPECT_EQ(e[29].line, 29u);
    EXPECT_EQ(e[29].severity, uint32_t(NC_SEVERITY_ERROR));
}

TEST_F(MessageStack, EmptyAfterClearing)
{
    // e starts as a junk non-null pointer and n as -1, so the checks prove an empty stack writes
    // nullptr and 0 instead of leaving them.
    const NcMessageEntry *e = reinterpret_cast<const NcMessageEntry *>(1);
    int n = -1;
    NC_GetMessages(&e, &n);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(n, 0);
    NC_PushMessage("first", NC_SEVERITY_ERROR, "a.cpp", 1);
    NC_PushMessage("second", NC_SEVERITY_WARNING, "b.cpp", 2);
    EXPECT_EQ(NC_ClearMessages(), 0);
    EXPECT_EQ(NC_MessageCount(), 0);
    NC_PushMessage("again", NC_SEVERITY_ERROR, "c.cpp", 3);
    NC_GetMessages(&e, &n);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(e[0].text, "again");
}

TEST(MessageSeverity, NamesArePaddedToThirteen)
{
    // Each name is padded with spaces to 13 characters, the length of "Informational"; severity 4
    // lies past the table and gives nullptr.
    const char *want[] = {"Informational", "Warning      ", "Error        ", "Fatal        "};
    for (uint32_t s = 0; s < 4; s++) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(NC_SeverityName(s), want[s]);
    }
    EXPECT_EQ(NC_SeverityName(4), nullptr);
}
