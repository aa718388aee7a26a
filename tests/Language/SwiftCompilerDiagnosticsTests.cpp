/*
 * Checks how compiler output is turned into diagnostics with ranges in the text that was compiled.
 * The first test covers which lines of output count and where they point, the second how positions
 * outside the text are handled.
 */
#include <Korvex/Language/SwiftCompilerDiagnostics.h>

#include <gtest/gtest.h>

using Platform::TextRange;

TEST(SwiftCompilerDiagnostics, ErrorsAndWarningsPlacedInTheText)
{
    const QString text = QStringLiteral("let value: Int = unknownName\nvar x = 1\n");
    // Of these six lines only two give a result. The source excerpt, the note and the error in
    // another file are dropped.
    const QString output = QStringLiteral(
        "<stdin>:1:18: error: cannot find 'unknownName' in scope\n"
        "1 | let value: Int = unknownName\n"
        "  |                  `- error: cannot find 'unknownName' in scope\n"
        "<stdin>:2:9: warning: variable 'x' was never used\n"
        "<stdin>:2:1: note: declared here\n"
        "other.swift:1:1: error: elsewhere");
    const auto results = SwiftCompilerDiagnostics::parse(output, text);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].severity, 1);
    EXPECT_EQ(results[0].message, QStringLiteral("cannot find 'unknownName' in scope"));
    EXPECT_EQ(results[0].range, (TextRange{17, 11}));
    EXPECT_EQ(results[1].severity, 2);
    // The second line starts at 29, and column 9 is 8 further, which gives 37. Columns count from
    // 1.
    EXPECT_EQ(results[1].range, (TextRange{37, 1}));
    EXPECT_TRUE(SwiftCompilerDiagnostics::parse(QString(), text).isEmpty());
}

TEST(SwiftCompilerDiagnostics, RangesStayInsideTheText)
{
    struct Case {
        QString text;
        QString line;
        TextRange expected;
    };
    // A column past its line is held at the line's end, a line past the text becomes the last one,
    // and 0:0 is taken as 1:1. A range covers at most 64 units, so 100 letters give {0, 64}. A
    // line number too large to convert gives no result.
    const Case cases[] = {
        {QStringLiteral("ab\ncd\n"), QStringLiteral("<stdin>:1:50: error: past the line"), {2, 1}},  // marks the line feed
        {QStringLiteral("ab\ncd"), QStringLiteral("<stdin>:2:9: error: at the end"), {5, 0}},      // clamped, not past the text
        {QStringLiteral("ab\ncd"), QStringLiteral("<stdin>:99:1: error: far line"), {3, 2}},       // the last line
        {QString(100, QLatin1Char('x')), QStringLiteral("<stdin>:1:1: warning: long"), {0, 64}},
        {QStringLiteral("ab"), QStringLiteral("<stdin>:0:0: error: zero"), {0, 2}},
        {QStringLiteral("ab"), QStringLiteral("<stdin>:99999999999999999999:1: error: huge"), {0, 0}},
    };
    for (const Case& c : cases) {
        const auto results = SwiftCompilerDiagnostics::parse(c.line, c.text);
        // In this table {0, 0} means that no diagnostic is expected.
        if (c.expected == TextRange{0, 0}) {
            EXPECT_TRUE(results.isEmpty()) << qPrintable(c.line);
            continue;
        }
        ASSERT_EQ(results.size(), 1) << qPrintable(c.line);
        EXPECT_EQ(results[0].range, c.expected) << qPrintable(c.line);
    }
}
