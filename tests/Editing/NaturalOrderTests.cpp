// The natural order's parts: the ASCII table read off a locale's collator, which
// must order every text it covers exactly as the collator does, and the stable
// sort by heads that both the table and the collator's keys go through.

#include <Korvex/Editing/AsciiCollation.h>
#include <Korvex/Editing/HeadSort.h>
#include <Korvex/Editing/NaturalCollator.h>

#include <QRandomGenerator>
#include <QStringList>

#include <unicode/ucol.h>

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace {

QByteArray keyOf(const UCollator* collator, const QString& text)
{
    uint8_t key[4096];
    const int32_t length = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                           key, sizeof key);
    return QByteArray(reinterpret_cast<const char*>(key), length);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Every text of at most two ASCII characters.
QStringList shortTexts()
{
    QStringList texts{QString()};
    for (char16_t a = 0; a < 0x80; ++a) {
        texts.append(QString(QChar(a)));
        for (char16_t b = 0; b < 0x80; ++b)
            texts.append(QString(QChar(a)) + QChar(b));
    }
    return texts;
}

// Texts made to meet the table's edges: runs of digits with and without leading
// zeros, of every width up to far beyond the collator's 254-digit parts, zeros
// at a run's end, case pairs, punctuation, blanks and control characters.
QStringList generatedTexts(int count)
{
    QRandomGenerator random(56);
    const QString pieces[] = {u"a"_qs, u"A"_qs, u"b"_qs, u"B"_qs, u"z"_qs, u"Z"_qs, u"-"_qs, u"_"_qs, u"."_qs,
                              u","_qs, u" "_qs, u"\t"_qs, u"\r"_qs, u"\x01"_qs, u"\x7f"_qs, u"~"_qs, u"@"_qs, u"\""_qs};
    QString longRuns[4];
    for (int run = 0; run < 4; ++run) {
        longRuns[run] = QString::number(run + 1);
        while (longRuns[run].size() < 248 + 2 * run)
            longRuns[run] += QChar(u'0' + (run == 3 ? 0 : random.bounded(10)));
    }
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int parts = int(random.bounded(8));
        for (int part = 0; part < parts; ++part) {
            switch (random.bounded(4)) {
            case 0: {
                // A number: short ones collide often. Long ones start with one of a
                // few long runs, so that they differ only near or past a part's end.
                QString digits = QString(int(random.bounded(3)), u'0');
                if (random.bounded(8) == 0)
                    digits += longRuns[random.bounded(int(std::size(longRuns)))];
                const int width = int(random.bounded(1, 12));
                for (int digit = 0; digit < width; ++digit)
                    digits += QChar(u'0' + (random.bounded(3) == 0 ? 0 : random.bounded(10)));
                text += digits;
                break;
            }
            default:
                text += pieces[random.bounded(int(std::size(pieces)))];
            }
        }
        texts.append(text);
    }
    return texts;
}

struct LocaleCase {
    const char* locale;
    bool tableExpected;
};

// The interface's languages and the C locale must have a table; the others show
// that locales with contractions of ASCII letters or other level settings still
// order right, with or without one.
const LocaleCase locales[] = {{"C", true},      {"en_US", true},  {"es_ES", true},  {"ja_JP", true},
                              {"ko_KR", true},  {"zh_CN", true},  {"de_DE", false}, {"cs_CZ", false},
                              {"da_DK", false}, {"lt_LT", false}, {"th_TH", false}, {"fr_CA", false}};

TEST(AsciiCollation, OrdersEveryCoveredTextAsTheCollatorDoes)
{
    const QStringList texts = shortTexts() + generatedTexts(20000);
    for (const LocaleCase& c : locales) {
        SCOPED_TRACE(c.locale);
        const NaturalCollator::Pointer collator = NaturalCollator::open(QString::fromLatin1(c.locale));
        ASSERT_TRUE(collator);
        const std::optional<AsciiCollation> table = AsciiCollation::of(collator.get());
        if (c.tableExpected) {
            ASSERT_TRUE(table.has_value());
        }
        if (!table)
            continue;

        QStringList covered;
        std::vector<QByteArray> keys;
        for (const QString& text : texts) {
            if (table->covers(text)) {
                covered.append(text);
                keys.push_back(keyOf(collator.get(), text));
            }
        }
        ASSERT_GT(covered.size(), texts.size() / 2);

        // One stable sort by the collator's keys, one by the table: the same order,
        // and neighbours equal under one exactly where they are under the other,
        // make the two orders one over these texts.
        std::vector<qsizetype> byKeys(std::size_t(covered.size()));
        std::iota(byKeys.begin(), byKeys.end(), 0);
        std::vector<qsizetype> byTable = byKeys;
        std::ranges::stable_sort(byKeys, [&](qsizetype a, qsizetype b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
        std::ranges::stable_sort(byTable, [&](qsizetype a, qsizetype b) { return table->compare(covered[a], covered[b]) < 0; });
        const auto [got, wanted] = std::ranges::mismatch(byTable, byKeys);
        ASSERT_TRUE(got == byTable.end()) << "first difference: \"" << qPrintable(covered[*got]) << "\" instead of \""
                                          << qPrintable(covered[*wanted]) << "\"";
        for (std::size_t at = 1; at < byKeys.size(); ++at) {
            const QString& before = covered[byKeys[at - 1]];
            const QString& after = covered[byKeys[at]];
            const bool equal = keys[std::size_t(byKeys[at - 1])] == keys[std::size_t(byKeys[at])];
            ASSERT_EQ(table->compare(before, after) == 0, equal) << qPrintable(before) << " / " << qPrintable(after);
            ASSERT_EQ(table->compare(after, before) == 0, equal) << qPrintable(after) << " / " << qPrintable(before);
            // Heads never contradict the order; unequal heads decide it.
            ASSERT_LE(table->head(before), table->head(after)) << qPrintable(before) << " / " << qPrintable(after);
        }
        // Random pairs, compared directly.
        QRandomGenerator random(57);
        for (int pair = 0; pair < 20000; ++pair) {
            const QString& a = covered[random.bounded(int(covered.size()))];
            const QString& b = covered[random.bounded(int(covered.size()))];
            ASSERT_EQ(sign(table->compare(a, b)),
                      sign(ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                        reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()))))
                << qPrintable(a) << " / " << qPrintable(b);
        }
    }
}

TEST(AsciiCollation, CoversNoTextBeyondAscii)
{
    const NaturalCollator::Pointer collator = NaturalCollator::open(u"en_US"_qs);
    const std::optional<AsciiCollation> table = AsciiCollation::of(collator.get());
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->covers(u"plain text, 12 items\t\r"_qs));
    EXPECT_TRUE(table->covers(QString()));
    for (const QString& text : {u"caf\u00e9"_qs, u"e\u0301"_qs, u"\u00a0"_qs, u"\U0001F600"_qs, u"\uFF21"_qs})
        EXPECT_FALSE(table->covers(text)) << qPrintable(text);
}

TEST(AsciiCollation, CutsCommonStartsOutsideRunsOfDigits)
{
    const struct {
        const char16_t* text;
        qsizetype length;
        qsizetype cut;
    } cases[] = {{u"    item_12", 9, 9}, {u"    item_12", 10, 9}, {u"    item_12", 11, 9}, {u"123", 2, 0}, {u"", 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AsciiCollation::cutBefore(QStringView(c.text), c.length), c.cut) << qPrintable(QString::fromUtf16(c.text));
}

TEST(HeadSort, SortsAsOneStableSortByHeadThenTie)
{
    // Enough items for the work to be split between threads; heads from a few
    // values or many, ties broken by a second number that often ties too.
    QRandomGenerator random(58);
    for (const quint32 heads : {1u, 3u, 1000u, 4000000000u}) {
        SCOPED_TRACE(heads);
        const std::size_t count = 300000;
        std::vector<HeadSort::Item> items(count);
        std::vector<int> tie(count);
        for (std::size_t at = 0; at < count; ++at) {
            items[at] = HeadSort::Item{random.bounded(heads), qsizetype(at)};
            tie[at] = int(random.bounded(50));
        }
        const HeadSort::TieLess tieLess = [&](qsizetype a, qsizetype b) { return tie[std::size_t(a)] < tie[std::size_t(b)]; };
        std::vector<HeadSort::Item> expected = items;
        std::ranges::stable_sort(expected, [&](const HeadSort::Item& a, const HeadSort::Item& b) {
            return a.head != b.head ? a.head < b.head : tieLess(a.index, b.index);
        });
        HeadSort::stableSort(items, tieLess);
        ASSERT_TRUE(std::ranges::equal(items, expected, [](const HeadSort::Item& a, const HeadSort::Item& b) {
            return a.head == b.head && a.index == b.index;
        }));
    }
}

} // namespace
