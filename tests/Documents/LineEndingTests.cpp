/*
 * Checks line ending detection, normalisation to LF, conversion back and the stored names of the
 * endings. A table runs each text through both the detect-only function and the one that also
 * rewrites, so the two cannot drift apart.
 */
#include <Korvex/Documents/LineEnding.h>

#include <gtest/gtest.h>

namespace {

TEST(LineEndingTest, DetectsAndNormalisesInOnePass)
{
    struct Case {
        QString text;
        LineEnding ending;
        QString normalised;
    };
    // Text without a line end counts as lf, so an empty document has a defined ending.
    const Case cases[] = {
        {QString(), LineEnding::lf, QString()},
        {QStringLiteral("a\nb\n"), LineEnding::lf, QStringLiteral("a\nb\n")},
        {QStringLiteral("a\r\nb\r\n"), LineEnding::crlf, QStringLiteral("a\nb\n")},
        {QStringLiteral("a\rb\r"), LineEnding::cr, QStringLiteral("a\nb\n")},
        // One CR LF among other ends makes the file crlf.
        {QStringLiteral("a\nb\nc\r\nd\re\n"), LineEnding::crlf, QStringLiteral("a\nb\nc\nd\ne\n")},
        {QStringLiteral("a\rb\r\n"), LineEnding::crlf, QStringLiteral("a\nb\n")},
        // CR CR LF: one lone CR, then one pair.
        {QStringLiteral("x\r\r\ny"), LineEnding::crlf, QStringLiteral("x\n\ny")},
        {QStringLiteral("\r"), LineEnding::cr, QStringLiteral("\n")},
    };
    for (const Case& c : cases) {
        // Escapes the control characters so that a failing case can be read in the output.
        SCOPED_TRACE(qPrintable(QString(c.text).replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"))));
        EXPECT_EQ(detectLineEnding(c.text), c.ending);
        // Works on a copy because the function rewrites its argument in place.
        QString text = c.text;
        EXPECT_EQ(detectAndNormalizeLineEndings(text), c.ending);
        EXPECT_EQ(text, c.normalised);
    }
}

TEST(LineEndingTest, RawValuesAndSeparators)
{
    EXPECT_EQ(rawValue(LineEnding::lf), QStringLiteral("lf"));
    EXPECT_EQ(rawValue(LineEnding::crlf), QStringLiteral("crlf"));
    EXPECT_EQ(rawValue(LineEnding::cr), QStringLiteral("cr"));
    // A round trip over the whole list catches an ending whose name cannot be read back.
    for (const LineEnding ending : allLineEndings)
        EXPECT_EQ(lineEndingFromRawValue(rawValue(ending)), ending);
    // Names are matched exactly, including case, and unknown text gives no value rather than a
    // default.
    EXPECT_FALSE(lineEndingFromRawValue(u"CRLF"));
    EXPECT_FALSE(lineEndingFromRawValue(u""));
    EXPECT_EQ(applyingLineEnding(QStringLiteral("a\nb\n"), LineEnding::crlf), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(applyingLineEnding(QStringLiteral("a\nb\n"), LineEnding::cr), QStringLiteral("a\rb\r"));
    EXPECT_EQ(applyingLineEnding(QStringLiteral("a\nb\n"), LineEnding::lf), QStringLiteral("a\nb\n"));
}

} // namespace
