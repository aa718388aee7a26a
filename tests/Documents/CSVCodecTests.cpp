/*
 * Checks the CSV codec in three ways: parsing text into rows, encoding rows into text, and parsing
 * encoded tables back to the same rows. The first two run tables of cases, and the delimiter is an
 * argument throughout, so quoting is tested relative to it.
 */
#include <Korvex/Documents/CSVCodec.h>

#include <gtest/gtest.h>

namespace {

using Table = QList<QStringList>;

TEST(CSVCodecTest, Parses)
{
    struct Case {
        const char* label;
        QString text;
        QChar delimiter;
        Table rows;
    };
    // Line breaks end rows and delimiters separate fields, which settles the empty cases: empty
    // text has no rows, a lone line break has one row with one empty field, and a trailing
    // delimiter adds an empty field. A quote in mid-field switches quoting on and is dropped, so
    // a"b"c gives abc.
    const Case cases[] = {
        {"lf rows", QStringLiteral("a,b\nc,d"), u',', {{"a", "b"}, {"c", "d"}}},
        {"crlf rows", QStringLiteral("a,b\r\nc,d"), u',', {{"a", "b"}, {"c", "d"}}},
        {"cr rows", QStringLiteral("a,b\rc,d"), u',', {{"a", "b"}, {"c", "d"}}},
        {"final line break adds no row", QStringLiteral("a,b\n"), u',', {{"a", "b"}}},
        {"quoted comma, doubled quote, line break", QStringLiteral("\"x,\"\"y\ny\"\n"), u',', {{"x,\"y\ny"}}},
        {"quoted crlf stays in the field", QStringLiteral("\"a\r\nb\",c"), u',', {{"a\r\nb", "c"}}},
        {"quote inside a field", QStringLiteral("a\"b\"c"), u',', {{"abc"}}},
        {"empty field between delimiters", QStringLiteral("a,,b"), u',', {{"a", "", "b"}}},
        {"trailing delimiter", QStringLiteral("a,"), u',', {{"a", ""}}},
        {"only a line break", QStringLiteral("\n"), u',', {{""}}},
        {"empty line between rows", QStringLiteral("a\n\nb"), u',', {{"a"}, {""}, {"b"}}},
        {"empty text", QString(), u',', {}},
        {"unclosed quote takes the rest", QStringLiteral("a,\"b\nc,d"), u',', {{"a", "b\nc,d"}}},
        {"tab delimiter", QStringLiteral("a\tb,c\n1\t2"), u'\t', {{"a", "b,c"}, {"1", "2"}}},
        {"uneven rows", QStringLiteral("a;b;c\nd"), u';', {{"a", "b", "c"}, {"d"}}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the loop shares one assertion.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CSVCodec::parse(c.text, c.delimiter), c.rows);
    }
}

TEST(CSVCodecTest, Encodes)
{
    struct Case {
        const char* label;
        Table rows;
        QChar delimiter;
        QString text;
    };
    // A field is quoted when it holds the delimiter in use, a quote or a line break; a tab is
    // therefore plain under a comma. Rows are joined by a line feed with none after the last, so x
    // followed by a row without fields gives x and one line feed.
    const Case cases[] = {
        {"tab quoted under tab", {{"a\tb", "c"}}, u'\t', QStringLiteral("\"a\tb\"\tc")},
        {"tab plain under comma", {{"a\tb", "c"}}, u',', QStringLiteral("a\tb,c")},
        {"quotes doubled", {{"say \"hi\""}}, u',', QStringLiteral("\"say \"\"hi\"\"\"")},
        {"line breaks quoted", {{"a\nb", "c\rd"}}, u',', QStringLiteral("\"a\nb\",\"c\rd\"")},
        {"row without fields is an empty line", {{"x"}, {}}, u',', QStringLiteral("x\n")},
        {"empty table", {}, u',', QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CSVCodec::encode(c.rows, c.delimiter), c.text);
    }
}

TEST(CSVCodecTest, EncodedTablesParseBack)
{
    // The cell a,b needs quotes under the comma alone, while the cells with quotes or a line break
    // need them under the three delimiters. Empty cells at the end and the start of a row check
    // that they are not lost.
    const Table table{{"name", "note"}, {"a,b", "x \"y\" z"}, {"multi\nline", ""}, {"", "tail"}};
    for (const QChar delimiter : {QChar(u','), QChar(u'\t'), QChar(u';')})
        EXPECT_EQ(CSVCodec::parse(CSVCodec::encode(table, delimiter), delimiter), table);
}

} // namespace
