// Searches reuse a clone of each pattern per thread: every answer must still
// be the pattern's own, whichever patterns were searched with before, freed or
// searched with on other threads.
#include <Korvex/Highlighting/IcuRegex.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool found;
};

const Case cases[] = {
    {"^[A-Z][A-Z_0-9]*$", "MAX_SIZE", true},
    {"^[A-Z][A-Z_0-9]*$", "MaxSize", false},
    {"^_", "_private", true},
    {"^_", "public", false},
    {"self", "myself", true},
    {"^(true|false)$", "false", true},
    {"^(true|false)$", "falsey", false},
};

TEST(IcuRegexSearch, AnswersForItsOwnPatternWhateverWasSearchedBefore)
{
    std::vector<IcuRegex> patterns;
    for (const Case& c : cases)
        patterns.push_back(*IcuRegex::compile(QString::fromUtf8(c.pattern)));
    // Twice over, interleaved: the second round runs on the kept clones.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(patterns[i].search(QString::fromUtf8(cases[i].text)), cases[i].found)
                << cases[i].pattern << " in " << cases[i].text << ", round " << round;
    }
}

TEST(IcuRegexSearch, APatternCompiledWhereAFreedOneWasAnswersForItself)
{
    // Freed patterns' addresses come back quickly; each new one must not find
    // the clone of the one before.
    for (int i = 0; i < 200; ++i) {
        const bool wantsA = i % 2 == 0;
        const auto regex = IcuRegex::compile(wantsA ? QStringLiteral("^a$") : QStringLiteral("^b$"));
        ASSERT_TRUE(regex);
        EXPECT_EQ(regex->search(QStringLiteral("a")), wantsA) << i;
        EXPECT_EQ(regex->search(QStringLiteral("b")), !wantsA) << i;
    }
}

TEST(IcuRegexSearch, SearchesOnSeveralThreadsAtOnce)
{
    const auto upper = IcuRegex::compile(QStringLiteral("^[A-Z]+$"));
    ASSERT_TRUE(upper);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const bool shouldFind = (i + int(t)) % 3 == 0;
                if (upper->search(shouldFind ? QStringLiteral("ABC") : QStringLiteral("AbC")) != shouldFind)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

} // namespace
