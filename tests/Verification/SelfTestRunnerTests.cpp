#include <Korvex/Verification/SelfTestRunner.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Standard output of `body`, as written by the runner.
QString outputOf(const std::function<void()>& body)
{
    testing::internal::CaptureStdout();
    body();
    return QString::fromStdString(testing::internal::GetCapturedStdout());
}

class CheckTest : public testing::Test {
protected:
    void SetUp() override { SelfTestRunner::failures = 0; }
    void TearDown() override { SelfTestRunner::failures = 0; }
};

TEST_F(CheckTest, PassAndFailLines)
{
    EXPECT_EQ(outputOf([] { SelfTestRunner::check(true, "Menu exists"); }), "PASS Menu exists\n");
    EXPECT_EQ(SelfTestRunner::failures, 0);

    EXPECT_EQ(outputOf([] { SelfTestRunner::check(false, "Tab count", [] { return QString("3 != 4"); }); }),
              "FAIL Tab count: 3 != 4\n");
    // No detail, or an empty one, leaves no trailing ": ".
    EXPECT_EQ(outputOf([] { SelfTestRunner::check(false, "Window exists"); }), "FAIL Window exists\n");
    EXPECT_EQ(outputOf([] { SelfTestRunner::check(false, "Sidebar", [] { return QString(); }); }),
              "FAIL Sidebar\n");
    EXPECT_EQ(SelfTestRunner::failures, 3);
}

TEST_F(CheckTest, DetailIsBuiltOnlyForAFailure)
{
    int built = 0;
    const auto detail = [&built] {
        ++built;
        return QString("expensive");
    };
    outputOf([&] { SelfTestRunner::check(true, "Cheap", detail); });
    EXPECT_EQ(built, 0);
    outputOf([&] { SelfTestRunner::check(false, "Costly", detail); });
    EXPECT_EQ(built, 1);
}

TEST(SelfTestRunnerTest, SummaryLine)
{
    EXPECT_EQ(SelfTestRunner::summaryLine(0), "SELF TESTS PASSED");
    EXPECT_EQ(SelfTestRunner::summaryLine(3), "SELF TESTS FAILED (3)");
}

TEST(SelfTestRunnerTest, GrammarDownloadsStayOnOnlyForExactlyOne)
{
    EXPECT_TRUE(SelfTestRunner::leavesGrammarDownloadsEnabled(QString("1")));
    for (const char* value : {"true", "01", "", " 1", "0"})
        EXPECT_FALSE(SelfTestRunner::leavesGrammarDownloadsEnabled(QString(value))) << value;
    EXPECT_FALSE(SelfTestRunner::leavesGrammarDownloadsEnabled(std::nullopt));
}

TEST(SelfTestRunnerTest, LoadedGrammarsDetailIsSortedAndCommaJoined)
{
    EXPECT_EQ(SelfTestRunner::loadedGrammarsDetail({"objc", "c_sharp", "lua"}), "c_sharp,lua,objc");
    EXPECT_EQ(SelfTestRunner::loadedGrammarsDetail({}), "");
}

TEST(SelfTestRunnerTest, ContainsCJK)
{
    const QList<std::pair<QString, bool>> cases = {
        {"", false},
        {"Open", false},
        {QString::fromUtf8("開啟"), true},
        {QString::fromUtf8("File 檔案"), true},
        {QString(QChar(0x3400)), true},   // first of Extension A
        {QString(QChar(0x4DBF)), true},   // last of Extension A
        {QString(QChar(0x9FFF)), true},   // last of the unified block
        {QString(QChar(0x4DC0)), false},  // hexagram symbols between the two ranges
        {QString::fromUtf8("\u3000\u3001\u300C\u33FF"), false},  // punctuation and symbols
        {QString::fromUcs4(U"\U00020000"), false},  // Extension B lies outside both ranges
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SelfTestRunner::containsCJK(text), expected) << text.toStdString();
}

} // namespace
