// The CSV/TSV commands' transforms of a block of whole lines.

#include <Korvex/Documents/CSVCodec.h>
#include <Korvex/Editing/DelimitedText.h>

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// None stands for "left as it is".
std::optional<QString> maybe(const char16_t* text)
{
    return text ? std::optional(u(text)) : std::nullopt;
}

// Aligning as the codec does it, one string per field: what the in-place
// reading of the block must give byte for byte.
std::optional<QString> alignedThroughTheCodec(const QString& block, QChar delimiter)
{
    std::optional<QList<QStringList>> table = DelimitedText::rows(block, delimiter);
    if (!table)
        return std::nullopt;
    qsizetype columns = 0;
    for (const QStringList& row : std::as_const(*table))
        columns = std::max(columns, row.size());
    if (table->isEmpty() || columns <= 1)
        return std::nullopt;
    std::vector<qsizetype> widths(std::size_t(columns), 0);
    for (const QStringList& row : std::as_const(*table)) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
    }
    for (QStringList& row : *table) {
        while (row.size() < columns)
            row.append(QString());
        for (qsizetype i = 0; i < columns; ++i)
            row[i] = row[i].leftJustified(widths[std::size_t(i)], u' ');
    }
    return CSVCodec::encode(*table, delimiter) + (block.endsWith(u'\n') ? QStringLiteral("\n") : QString());
}

// Text made of the characters that decide how a block reads: delimiters of
// both kinds, quotes, every line end, spaces, letters and a non-ASCII one.
QString randomBlock(QRandomGenerator& random, qsizetype length)
{
    static const char16_t alphabet[] = u"ab,\t\"\"\n\r \u00e9x,\n";
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text.append(QChar(alphabet[random.bounded(int(std::size(alphabet) - 1))]));
    return text;
}

} // namespace

TEST(DelimitedText, TheDelimiterComesFromTheExtensionThenTheFirstLine)
{
    struct Case {
        const char16_t* extension;
        const char16_t* block;
        QChar delimiter;
    };
    const Case cases[] = {
        {u"TSV", u"a,b\nc,d", u'\t'},
        {u"csv", u"a\tb\nc\td", u','},
        {u"", u"a,b\nc\td", u','},        // only the first line counts
        {u"", u"a\tb\nc,d", u'\t'},
        {u"txt", u"a\tb", u'\t'},
        {u"", u"", u','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelimitedText::delimiterFor(u(c.extension), u(c.block)), c.delimiter) << qPrintable(u(c.block));
}

TEST(DelimitedText, AlignPadsEveryColumnTheLastOneToo)
{
    struct Case {
        const char16_t* block;
        QChar delimiter;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a,bb\nccc,d", u',', u"a  ,bb\nccc,d "},
        {u"a,bb\nccc,d\n", u',', u"a  ,bb\nccc,d \n"},
        // Missing fields become padded empty ones.
        {u"a,b,c\nd", u',', u"a,b,c\nd, , "},
        // An empty line is a row of one empty field.
        {u"a,b\n\nc,d", u',', u"a,b\n , \nc,d"},
        // Quoted without need comes back bare; a field with the delimiter keeps
        // its quotes, padding inside.
        {u"\"a\",b\n\"x,y\",c", u',', u"a  ,b\n\"x,y\",c"},
        {u"a\tbb\nccc\td", u'\t', u"a  \tbb\nccc\td "},
        {u"one\ntwo", u',', nullptr},                  // one column
        {u"", u',', nullptr},
        // A quote inside a field would be lost by the codec.
        {u"He said \"hi\",x\ny,z", u',', nullptr},
        {u"\"ab\"c,d", u',', nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelimitedText::aligned(u(c.block), c.delimiter), maybe(c.expected)) << qPrintable(u(c.block));
}

TEST(DelimitedText, AlignGivesWhatTheCodecGivesForEveryKindOfBlock)
{
    const std::pair<const char16_t*, QChar> cases[] = {
        {u"\"a \"\"q\"\" b\",x\n,\"\"", u','},       // doubled quotes, an empty quoted field
        {u"a,\"x\ny\",b\nccc,d", u','},                  // a line feed inside quotes
        {u"a,b\r\nc,dd\r\n", u','},                      // CR LF rows
        {u"a,b\rc,dd\re", u','},                          // lone CRs
        {u"a,\"b\r\nc\"\r\nd,e", u','},                  // CR LF inside quotes
        {u"a,b,c,d\ne\n\nf,g", u','},                     // ragged rows and an empty one
        {u"a,b\n\"\"", u','},                             // a last row of one empty quoted field
        {u"a,b\n\"", u','},                               // an unclosed empty one
        {u"a,b\n\"x,y\nz", u','},                         // an unclosed quote takes the rest
        {u"a,b\n\"x\"\"", u','},                          // ... with a doubled quote at its end
        {u"a,b\n,\n", u','},                              // a last row of two empty fields
        {u"\"a\tb\"\tc\nd\t\"e,f\"", u'\t'},            // tabs: a comma needs no quotes
        {u"\u00e9\u00e9,\U0001F600\nx,y\n", u','},          // widths in UTF-16 units
        {u"a,\"b\"c\nd,e", u','},                         // refused: text after a closing quote
    };
    for (const auto& [block, delimiter] : cases) {
        const QString text = u(block);
        EXPECT_EQ(DelimitedText::aligned(text, delimiter), alignedThroughTheCodec(text, delimiter)) << qPrintable(text);
    }
    // Random blocks, mostly refused for their quotes, some read: short ones for
    // the odd corners, long ones read in slices on several threads, whose
    // slices start inside quoted fields and between a CR and its LF.
    QRandomGenerator random(7);
    int read = 0;
    for (int round = 0; round < 1500; ++round) {
        const QString text = randomBlock(random, random.bounded(1, 24));
        const std::optional<QString> expected = alignedThroughTheCodec(text, u',');
        read += expected.has_value();
        ASSERT_EQ(DelimitedText::aligned(text, u','), expected) << qPrintable(text);
    }
    EXPECT_GT(read, 150);
    QString large;
    while (large.size() < 800'000) {
        const int kind = random.bounded(4);
        large += kind == 0 ? QStringLiteral("\"q \"\"x\"\"\ny\",") : kind == 1 ? QStringLiteral("\r\n")
            : kind == 2 ? QStringLiteral("plain,") : QStringLiteral("\u00e9\n");
    }
    EXPECT_EQ(DelimitedText::aligned(large, u','), alignedThroughTheCodec(large, u','));
    EXPECT_EQ(DelimitedText::aligned(large + QStringLiteral("x\"y"), u','), std::nullopt);
}

TEST(DelimitedText, QuotesTheCodecWritesBackAreAccepted)
{
    const QString block = u(u"\"a \"\"q\"\" b\",\"x\ny\"\n,\"\"");
    const auto rows = DelimitedText::rows(block, u',');
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (QList<QStringList>{{u(u"a \"q\" b"), QStringLiteral("x\ny")}, {QString(), QString()}}));
}

TEST(DelimitedText, SortByColumnIsStableTakesEveryRowAndKeepsAHeaderFirst)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char16_t* block;
        qint64 column;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"h,2\nb,10\na,2\n", 2, u"h,2\na,2\nb,10\n"},
        {u"x,b\ny\nz,a", 2, u"y\nz,a\nx,b"},            // a missing field sorts first
        {u"b\n\na", 1, u"\na\nb"},                       // an empty line too
        {u"b,1\na,2", 9, u"b,1\na,2"},                   // beyond every row: as it was
        {u"\"b\",1\na,2", 1, u"a,2\nb,1"},
        // Numbers, amounts and dates under names: the names stay on top.
        {u"name,age\nzoe,30\nadam,4\n", 1, u"name,age\nadam,4\nzoe,30\n"},
        {u"name,age\nzoe,30\nadam,4\n", 2, u"name,age\nadam,4\nzoe,30\n"},
        {u"item,price,when\nb,$1.50,2024-01-02\na,\"1,200\",2023-12-31", 1,
         u"item,price,when\na,\"1,200\",2023-12-31\nb,$1.50,2024-01-02"},
        {u"Code\tCountry\nTW\tTaiwan\nJP\tJapan", 2, u"Code\tCountry\nJP\tJapan\nTW\tTaiwan"},
        // A first row like the others is data and sorts with them.
        {u"zz,yy\nbb,aa\naa,cc", 1, u"aa,cc\nbb,aa\nzz,yy"},
        {u"pear,pie\napple,tart\nfig,jam", 1, u"apple,tart\nfig,jam\npear,pie"},
        // A number or an empty field in the first row: no header.
        {u"x,3\ny,1", 2, u"y,1\nx,3"},
        {u"x,\ny,1\nz,0", 1, u"x,\ny,1\nz,0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DelimitedText::sortedByColumn(u(c.block), c.block[0] == u'C' ? u'\t' : u',', c.column),
                  maybe(c.expected))
            << qPrintable(u(c.block));
    }
    QLocale::setDefault(previous);
}

TEST(DelimitedText, TheColumnPromptTakesOnlyAWholeNumberFromOne)
{
    const std::pair<const char16_t*, std::optional<qint64>> cases[] = {
        {u"1", 1}, {u"+2", 2}, {u"0", std::nullopt}, {u"-1", std::nullopt}, {u" 2", std::nullopt},
        {u"2 ", std::nullopt}, {u"2a", std::nullopt}, {u"", std::nullopt}, {u"٣", std::nullopt},
        {u"99999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(DelimitedText::columnNumber(u(answer)), expected) << qPrintable(u(answer));
}

TEST(DelimitedText, FilterKeepsTheHeaderAndMatchingRows)
{
    struct Case {
        const char16_t* block;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"name,city\nAnn,Oslo\nBob,Rome\nCy,oslo\n", u"OSLO", u"name,city\nAnn,Oslo\nCy,oslo\n"},
        {u"name,city\nAnn,Oslo\nBob,Rome\n", u"Paris", u"name,city\n"},
        {u"h\n\nx", u"x", u"h\nx"},                     // an empty row has nothing to match
        {u"only,row", u"o", nullptr},
        {u"h\nx", u"", nullptr},
        {u"h\nx \"y\"", u"x", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelimitedText::filtered(u(c.block), u',', u(c.text)), maybe(c.expected)) << qPrintable(u(c.block));
}
