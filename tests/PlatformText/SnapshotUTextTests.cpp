/*
 * Checks that ICU can read a storage snapshot through a UText as if it were one flat string. Both
 * tests first break up a large text with random edits and keep a flat copy as the reference. One
 * then compares regular expression matches, the other code points in both directions, extraction
 * and cloning. UText offsets can be compared directly with QString offsets because both count
 * UTF-16 units here.
 */
#include <Platform/Text/Storage/SnapshotUText.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <unicode/uregex.h>

#include <algorithm>
#include <vector>

using Platform::TextRange;
using Platform::TextStorage;

namespace {

// A text of many chunks whose edits leave chunks of every size behind.
void editRandomly(TextStorage& storage)
{
    // Well-formed text throughout (edits never split a surrogate pair), so
    // that a regular expression over the flat copy is a fair reference.
    static const QString pieces[] = {QStringLiteral("x"), QStringLiteral("{ab}"), QStringLiteral("😀 "),
                                     QStringLiteral("\n"), QStringLiteral("中文"), QString()};
    // The fixed seed gives both tests the same text on every run.
    QRandomGenerator random(21);
    // 20 units repeated 20,000 times make 400,000. The 2000 edits remove at most 4 units each, so
    // the text never runs empty and the random bound below stays positive.
    storage.setText(QStringLiteral("alpha beta 😀 gamma\n").repeated(20'000));
    // Steps back from the low half of a surrogate pair to the start of the pair. The bounds checks
    // come first so that characterAt is not asked about the end of the text.
    const auto boundary = [&storage](qsizetype at) {
        return at > 0 && at < storage.length() && storage.characterAt(at).isLowSurrogate() ? at - 1 : at;
    };
    for (int edit = 0; edit < 2000; ++edit) {
        const qsizetype at = boundary(random.bounded(qint64(storage.length())));
        // If at is the start of a 😀 and one unit is added, the end would fall inside the pair; it
        // steps back to at, and the edit becomes a plain insertion.
        const qsizetype end = boundary(std::min<qsizetype>(at + random.bounded(5), storage.length()));
        storage.replace(TextRange::fromBounds(at, std::max(at, end)), pieces[random.bounded(6)]);
    }
}

} // namespace

TEST(SnapshotUText, RegularExpressionsReadTheChunksAsOneText)
{
    TextStorage storage;
    editRandomly(storage);
    const QString flat = storage.text();
    UErrorCode status = U_ZERO_ERROR;
    UText* text = Platform::openSnapshotUText(nullptr, storage.snapshot(), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(utext_nativeLength(text), flat.size());

    // Every match, with its offsets, as a regular expression over the flat copy finds them.
    const std::u16string pattern = u"b[a-z]*a|\\{[^}]*\\}|😀\\s";
    URegularExpression* regex = uregex_open(reinterpret_cast<const UChar*>(pattern.data()), int32_t(pattern.size()),
                                            0, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    uregex_setUText(regex, text, &status);
    std::vector<std::pair<qsizetype, qsizetype>> found;
    // The loop also ends when the search fails, so status is checked afterwards before the list
    // counts as complete.
    while (uregex_findNext(regex, &status))
        found.emplace_back(uregex_start64(regex, 0, &status), uregex_end64(regex, 0, &status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::vector<std::pair<qsizetype, qsizetype>> expected;
    QRegularExpressionMatchIterator matches =
        QRegularExpression(QString::fromStdU16String(pattern)).globalMatch(flat);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        expected.emplace_back(match.capturedStart(), match.capturedEnd());
    }
    // Keeps the comparison below from passing on two empty or nearly empty lists.
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(found, expected);
    // The regex reads through the UText, so it is closed first.
    uregex_close(regex);
    utext_close(text);
}

TEST(SnapshotUText, CodePointsAndExtractsMatchAndLaterEditsAreNotSeen)
{
    TextStorage storage;
    editRandomly(storage);
    const QString flat = storage.text();
    UErrorCode status = U_ZERO_ERROR;
    UText* text = Platform::openSnapshotUText(nullptr, storage.snapshot(), &status);
    storage.replace(TextRange{0, storage.length()}, QStringLiteral("gone")); // the UText holds its own snapshot

    std::u32string walked;
    for (UChar32 c = utext_next32From(text, 0); c != U_SENTINEL; c = utext_next32(text))
        walked.push_back(char32_t(c));
    std::u32string expected;
    for (char32_t c : flat.toUcs4())
        expected.push_back(c);
    EXPECT_EQ(walked.size(), expected.size());
    EXPECT_TRUE(walked == expected);

    // Backwards from the end, too.
    std::u32string backwards;
    for (UChar32 c = utext_previous32From(text, flat.size()); c != U_SENTINEL; c = utext_previous32(text))
        backwards.push_back(char32_t(c));
    // The backward walk collected the last code point first.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_TRUE(backwards == expected);

    // Room for 3000 units and the terminating zero.
    std::vector<UChar> buffer(3001);
    const int32_t length = utext_extract(text, 123'456, 126'456, buffer.data(), 3001, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length), flat.mid(123'456, 3000));
    status = U_ZERO_ERROR;
    // 5000 units do not fit, yet the call still returns the full length needed.
    EXPECT_EQ(utext_extract(text, 0, 5000, buffer.data(), 3001, &status), 5000);
    EXPECT_EQ(status, U_BUFFER_OVERFLOW_ERROR);

    // ICU calls do nothing when handed a failing status, so the overflow must be cleared before
    // cloning.
    status = U_ZERO_ERROR;
    UText* copy = utext_clone(nullptr, text, false, true, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(utext_char32At(copy, 5), utext_char32At(text, 5));
    utext_close(copy);
    utext_close(text);
}
