// The CSV/TSV commands' transforms of a block of whole lines.

#include <Korvex/Editing/DelimitedText.h>

#include <QLocale>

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
