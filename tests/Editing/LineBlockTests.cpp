// The line commands' transforms of a block of whole lines, the natural order
// they sort by, and the case mapping of the case commands.

#include <Korvex/Editing/CaseMapping.h>
#include <Korvex/Editing/LineBlock.h>
#include <Korvex/Editing/NaturalOrder.h>

#include <QLocale>
#include <QSet>

#include <numeric>

#include <gtest/gtest.h>

namespace {

class LineBlockTest : public ::testing::Test {
protected:
    // The order follows the current locale; pin one so the cases hold everywhere.
    void SetUp() override
    {
        previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
};

QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST_F(LineBlockTest, ReadingSplitsOffOnlyAFinalLineFeed)
{
    struct Case {
        const char16_t* block;
        std::vector<const char16_t*> lines;
        bool trailingNewline;
    };
    const Case cases[] = {
        {u"a\n", {u"a"}, true},
        {u"a", {u"a"}, false},
        {u"", {u""}, false},                   // the empty last line of a text
        {u"\n", {u""}, true},
        {u"a\n\n", {u"a", u""}, true},         // an empty line inside stays a line
        {u"a\nb", {u"a", u"b"}, false},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const char16_t* line : c.lines)
            expected.append(u(line));
        const LineBlock::Lines lines = LineBlock::Lines::read(u(c.block));
        EXPECT_EQ(lines.lines, expected) << qPrintable(u(c.block));
        EXPECT_EQ(lines.trailingNewline, c.trailingNewline) << qPrintable(u(c.block));
        EXPECT_EQ(lines.text(), u(c.block));
    }
}

TEST_F(LineBlockTest, TransformsKeepTheBlocksFinalLineFeedExceptDuplicate)
{
    using Transform = QString (*)(const QString&);
    struct Case {
        Transform transform;
        const char16_t* block;
        const char16_t* expected;
    };
    const Case cases[] = {
        {&LineBlock::sortedAscending, u"c\na\nb", u"a\nb\nc"},
        {&LineBlock::sortedAscending, u"c\na\nb\n", u"a\nb\nc\n"},
        {&LineBlock::sortedAscending, u"file10\nfile2\n", u"file2\nfile10\n"},
        {&LineBlock::sortedDescending, u"file2\nfile10", u"file10\nfile2"},
        // Case-insensitive first, then a fixed order between case forms.
        {&LineBlock::sortedAscending, u"b\nB\na\nA", u"a\nA\nb\nB"},
        {&LineBlock::sortedDescending, u"b\nB\na\nA", u"B\nb\nA\na"},
        // Full-width digits and letters sort with their plain forms.
        {&LineBlock::sortedAscending, u"ｂ\na\nc", u"a\nｂ\nc"},
        {&LineBlock::reversed, u"a\nb\nc\n", u"c\nb\na\n"},
        {&LineBlock::reversed, u"a\nb", u"b\na"},
        {&LineBlock::unique, u"a\nb\na\nA", u"a\nb\nA"},
        {&LineBlock::unique, u"a \na\n a\na\n", u"a \na\n a\n"},
        // Composed and decomposed é are one line; the first form stays.
        {&LineBlock::unique, u"caf\u00e9\ncafe\u0301\nx", u"caf\u00e9\nx"},
        {&LineBlock::unique, u"日本\nx\n日本\n", u"日本\nx\n"},
        {&LineBlock::joined, u"  x \n\n\ty\n", u"x y\n"},
        {&LineBlock::joined, u"a\u3000\n\u00a0b", u"a b"},   // Unicode spaces trim too
        {&LineBlock::joined, u" \n\t\n", u"\n"},
        {&LineBlock::joined, u"  ", u""},
        {&LineBlock::duplicated, u"x", u"x\nx\n"},
        {&LineBlock::duplicated, u"a\nb\n", u"a\nb\na\nb\n"},
        {&LineBlock::duplicated, u"", u"\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.transform(u(c.block)), u(c.expected)) << qPrintable(u(c.block));
}

TEST_F(LineBlockTest, EqualKeysKeepTheirOrderInBothDirections)
{
    // Leading zeros do not change a number's value, and composed and decomposed
    // forms are one text: the order finds these pairs equal.
    const QString zeros = u(u"file01\nfile1\nfile2");
    EXPECT_EQ(LineBlock::sortedAscending(zeros), u(u"file01\nfile1\nfile2"));
    EXPECT_EQ(LineBlock::sortedDescending(zeros), u(u"file2\nfile01\nfile1"));
    const QString forms = u(u"cafe\u0301\ncaf\u00e9\nb");
    EXPECT_EQ(LineBlock::sortedAscending(forms), u(u"b\ncafe\u0301\ncaf\u00e9"));
    EXPECT_EQ(LineBlock::sortedDescending(forms), u(u"cafe\u0301\ncaf\u00e9\nb"));
    EXPECT_NE(LineBlock::sortedDescending(zeros), LineBlock::reversed(LineBlock::sortedAscending(zeros)));
}

TEST_F(LineBlockTest, NaturalOrderKeysCompareAsTheirTexts)
{
    const std::vector<QByteArray> keys = NaturalOrder::sortKeys({u(u"a2"), u(u"a10"), u(u"A2"), u(u"a2")});
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_LT(keys[0], keys[2]);
    EXPECT_LT(keys[2], keys[1]);
    EXPECT_EQ(keys[0], keys[3]);
    EXPECT_EQ(NaturalOrder::sortKey(u(u"a2")), keys[0]);
}

TEST_F(LineBlockTest, ALargeBlockSortsAsOneStableSortByKeyWould)
{
    // Enough lines for the work to be split between threads, with many lines the
    // order finds equal (leading zeros, composed and decomposed forms) and many
    // that differ only in case, each tagged so that a change of their order shows;
    // then the same lines all behind one indentation, whose keys share their start.
    // Lines of ASCII characters alone are ordered by a table read off the collator,
    // the others by its keys: both kinds of block.
    const QStringList unicodeForms = {u(u"caf\u00e9"), u(u"cafe\u0301"), u(u"Caf\u00e9"), u(u"file"),
                                      u(u"File"), u(u"FILE"), u(u"")};
    const QStringList asciiForms = {u(u"cafe"), u(u"caf-e"), u(u"Cafe"), u(u"file"), u(u"File"), u(u"FILE"), u(u"")};
    for (const auto& [indent, forms] : {std::pair{QString(), unicodeForms}, std::pair{u(u"    item_"), unicodeForms},
                                        std::pair{QString(), asciiForms}, std::pair{u(u"    item_"), asciiForms},
                                        std::pair{u(u"    item_12"), asciiForms}}) {
        QStringList lines;
        for (int i = 0; i < 120000; ++i) {
            const int number = (i * 7919) % 211;
            const QString zeros = QString(i % 3, u'0');
            lines.append(indent + forms[i % 7] + zeros + QString::number(number) + (i % 5 == 0 ? u(u" x") : QString()));
        }
        std::vector<QStringView> views(lines.begin(), lines.end());
        const std::vector<QByteArray> keys = NaturalOrder::sortKeys(lines);
        for (const bool descending : {false, true}) {
            std::vector<qsizetype> expected(keys.size());
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
                return descending ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
            });
            const std::vector<qsizetype> order = NaturalOrder::stableOrder(views, descending);
            ASSERT_EQ(order.size(), expected.size());
            const auto [got, wanted] = std::mismatch(order.begin(), order.end(), expected.begin());
            EXPECT_TRUE(got == order.end()) << (descending ? "descending" : "ascending") << ", first difference at "
                                            << (got - order.begin()) << ": line " << *got << " instead of " << *wanted;
        }
        QStringList sorted;
        for (const qsizetype index : NaturalOrder::stableOrder(views))
            sorted.append(lines[index]);
        EXPECT_EQ(LineBlock::sortedAscending(lines.join(u'\n') + u'\n'), sorted.join(u'\n') + u'\n');
    }
}

TEST_F(LineBlockTest, ALargeBlockKeepsTheFirstOfEachLineAsOneWalkWould)
{
    // Enough lines for the work to be split between threads: repeats near and
    // far from their first, case forms, trailing spaces and composed and
    // decomposed forms of one text.
    QStringList lines;
    const QString forms[] = {u(u"caf\u00e9 "), u(u"cafe\u0301 "), u(u"Caf\u00e9 "), u(u"line "), u(u"Line "),
                             u(u"line  "), u(u"")};
    for (int i = 0; i < 150000; ++i)
        lines.append(forms[i % 7] + QString::number((i * 7919) % 40009));
    QStringList expected;
    QSet<QString> seen;
    for (const QString& line : std::as_const(lines)) {
        const QString form = line.normalized(QString::NormalizationForm_C);
        if (!seen.contains(form)) {
            seen.insert(form);
            expected.append(line);
        }
    }
    ASSERT_LT(expected.size(), lines.size());
    EXPECT_EQ(LineBlock::unique(lines.join(u'\n')), expected.join(u'\n'));
}

TEST_F(LineBlockTest, ALargeBlockIsCutIntoLinesWhereverItsLineFeedsFall)
{
    // A large block is read by slices: lines longer than a slice, slices with no
    // feed at all, feeds at the very start and end. Every line is
    // made unlike every other, so that keeping the first of each returns the
    // block whole, and any line cut wrongly shows.
    const auto longLine = [](int tag) { return QString(300000, QChar(u'a' + tag % 26)) + QString::number(tag); };
    QStringList shapes[4];
    for (int i = 0; i < 40000; ++i)
        shapes[0].append(QStringLiteral("line %1").arg(i));
    shapes[1] = {longLine(0), longLine(1), QString(), longLine(2)};
    for (int i = 0; i < 6; ++i)
        shapes[2] += {longLine(i), QStringLiteral("x%1").arg(i)};
    shapes[3] = {QString(), QStringLiteral("first"), longLine(3) + QStringLiteral("\r"), QStringLiteral("\tlast")};
    for (const QStringList& lines : shapes) {
        for (const QString& end : {QString(), u(u"\n")}) {
            const QString block = lines.join(u'\n') + end;
            SCOPED_TRACE(block.size());
            EXPECT_EQ(LineBlock::unique(block), block);
            LineBlock::Lines read = LineBlock::Lines::read(block);
            const std::vector<QStringView> views(read.lines.begin(), read.lines.end());
            QStringList sorted;
            for (const qsizetype index : NaturalOrder::stableOrder(views))
                sorted.append(read.lines[index]);
            read.lines = sorted;
            EXPECT_EQ(LineBlock::sortedAscending(block), read.text());
        }
    }
}

TEST(CaseMapping, UsesTheFullMappingInEveryLocale)
{
    struct Case {
        const char16_t* text;
        const char16_t* upper;
        const char16_t* lower;
    };
    const Case cases[] = {
        {u"straße", u"STRASSE", u"straße"},
        {u"İstanbul", u"İSTANBUL", u"i\u0307stanbul"},   // no Turkish rules
        {u"ǅ", u"Ǆ", u"ǆ"},
        {u"ΣΑΣ", u"ΣΑΣ", u"σας"},                        // final sigma
        {u"😀a", u"😀A", u"😀a"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaseMapping::uppercased(u(c.text)), u(c.upper)) << qPrintable(u(c.text));
        EXPECT_EQ(CaseMapping::lowercased(u(c.text)), u(c.lower)) << qPrintable(u(c.text));
    }
}
