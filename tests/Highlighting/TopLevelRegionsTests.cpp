#include <Korvex/Highlighting/TopLevelRegions.h>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The lines (counted from 0) at which the text's pieces start, past the first.
QList<int> cutLines(const QString& text, const QString& language = QStringLiteral("c"))
{
    QList<int> lines;
    for (const qsizetype start : TopLevelRegions::starts(language, text)) {
        if (start > 0)
            lines.append(int(QStringView(text).first(start).count(u'\n')));
    }
    return lines;
}

} // namespace

TEST(TopLevelRegions, CutOnlyBeforeTopLevelItemsOutsideCommentsAndStrings)
{
    struct Case {
        const char* name;
        QStringList lines;
        QList<int> cuts;
    };
    const Case cases[] = {
        {"after a function", {"int f(void)", "{", "}", "", "int g;"}, {4}},
        {"after a struct, a prototype and a macro",
         {"struct s {", "\tint a;", "};", "", "int f(void);", "", "EXPORT_SYMBOL(f);", "", "static int x;"}, {4, 6, 8}},
        {"a comment, a directive and an attribute may start a piece",
         {"}", "", "/* doc */", "}", "", "// line", "}", "", "#include <a.h>", "}", "", "[[nodiscard]] int h();"},
         {2, 5, 8, 11}},
        {"never the branch or end of a conditional", {"#ifdef A", "}", "", "#else", "}", "", "# endif", "}", "", "#elif B"}, {}},
        {"nor a line that cannot begin an item", {"}", "", "\tint a;", "}", "", " x", "}", "", "} y", "}", "", "1;"}, {}},
        {"the blank line and the closing line are both needed",
         {"}", "int a;", "}", "", "", "int b;", "};  ", "\t", "int c;", "\tf(x);", "", "int d;"}, {8}},
        {"not inside a block comment of commented-out code", {"/*", "void f() {", "}", "", "void g() {", "}", "*/", "", "int x;"}, {}},
        {"after the comment closes", {"/* a */ int f(void);", "", "int x; /* b", "}", "", "int y; */", "}", "", "int z;"}, {2, 8}},
        {"a comment opener inside a string or after a line comment opens nothing",
         {"char *s = \"/*\";", "", "int a; // /*", "}", "", "int b;", "char c = '\"';", "}", "", "int d;"}, {5, 9}},
        {"not inside a raw string", {"auto s = R\"x(", "}", "", "int a;", ")x\";", "}", "", "int b;"}, {7}},
        {"an escaped quote does not end a string", {"char *s = \"\\\"/*\";", "}", "", "int a;"}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutLines(c.lines.join(u'\n')), c.cuts);
    }
}

TEST(TopLevelRegions, JsonIsCutBeforeTheItemsOfItsTopLevelArray)
{
    struct Case {
        const char* name;
        QStringList lines;
        QList<int> cuts;
    };
    const Case cases[] = {
        {"items on lines of their own", {"[", "  {\"a\": 1},", "  [2, 3],", "  \"s\",", "  -4,", "  true,", "  null", "]"}, {2, 3, 4, 5, 6}},
        {"items over several lines", {"[", "  {", "    \"a\": [", "      1,", "      2", "    ],", "    \"b\": 2", "  },", "  {", "  }", "]"}, {8}},
        {"not in a top-level object", {"{", "  \"a\": 1,", "  \"b\": 2", "}"}, {}},
        {"brackets and commas inside strings count for nothing",
         {"[", "  \"[{,\",", "  \"\\\"],\",", "  1", "]"}, {2, 3}},
        {"nor inside a comment", {"[", "  1, /* [", "  2,", "  ] */ 2.5,", "  3", "]"}, {4}},
        {"a line without the comma before is not cut", {"[", "  1", "  , 2,", "  3", "]"}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutLines(c.lines.join(u'\n'), QStringLiteral("json")), c.cuts);
    }
}

TEST(TopLevelRegions, OnlyLongTextsThatTheCutsDivideAreCut)
{
    QString functions;
    while (functions.size() < TopLevelRegions::minimumLength)
        functions += QStringLiteral("int f(void)\n{\n\treturn 0;\n}\n\n");
    const QString shortText = functions.left(TopLevelRegions::minimumLength / 2);
    // Most of the text in one piece: a function longer than the rest.
    QString oneLong = QStringLiteral("int f(void)\n{\n") + QString(TopLevelRegions::minimumLength, u'x')
        + QStringLiteral("\n}\n\nint g;\n");

    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("c"), functions).has_value());
    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("cpp"), functions).has_value());
    EXPECT_EQ(TopLevelRegions::cut(QStringLiteral("c"), functions)->size(), TopLevelRegions::starts(QStringLiteral("c"), functions).size());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("js"), functions).has_value());
    QString items = QStringLiteral("[\n");
    while (items.size() < TopLevelRegions::minimumLength)
        items += QStringLiteral("  {\"id\": 1},\n");
    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("json"), items + QStringLiteral("  2\n]\n")).has_value());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("json"), QStringLiteral("{\"a\": ") + items + QStringLiteral("  2\n]}\n")).has_value());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("c"), shortText).has_value());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("c"), oneLong).has_value());
}
