/*
 * Checks where long C and JSON texts may be cut into pieces at top-level items, and that the cuts
 * found from an earlier text's after an edit equal those found from scratch. Two table tests write
 * small texts as lists of lines and compare the cuts as line numbers through cutLines. A third
 * looks at when cut() gives a value at all. The last pairs each changed text with the earlier
 * starts and the edit between the two, through editBetween, and then makes a long chain of random
 * edits where one step's result feeds the next, so a wrong start would carry forward.
 */
#include <Korvex/Highlighting/TopLevelRegions.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <random>

namespace {

// The lines (counted from 0) at which the text's pieces start, past the first.
QList<int> cutLines(const QString& text, const QString& language = QStringLiteral("c"))
{
    QList<int> lines;
    for (const qsizetype start : TopLevelRegions::starts(language, text, 1)) {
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

    // The texts differ in one respect each. The repeated functions reach the minimum length and
    // have many cuts; half that length is too short; and in the single long function the one cut
    // comes before "int g;", which leaves nearly the whole text in the first piece.
    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("c"), functions).has_value());
    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("cpp"), functions).has_value());
    EXPECT_EQ(TopLevelRegions::cut(QStringLiteral("c"), functions)->size(), TopLevelRegions::starts(QStringLiteral("c"), functions).size());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("js"), functions).has_value());
    QString items = QStringLiteral("[\n");
    for (int i = 0; items.size() < TopLevelRegions::minimumLength; ++i)
        items += QStringLiteral("  {\"id\": %1},\n").arg(i);
    // Each generated item ends in a comma, so a last value has to follow before the closing
    // bracket.
    EXPECT_TRUE(TopLevelRegions::cut(QStringLiteral("json"), items + QStringLiteral("  2\n]\n")).has_value());
    // Wrapped in an object, the same array is no longer at the top level, so its items give no
    // cuts however long the text is.
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("json"), QStringLiteral("{\"a\": ") + items + QStringLiteral("  2\n]}\n")).has_value());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("c"), shortText).has_value());
    EXPECT_FALSE(TopLevelRegions::cut(QStringLiteral("c"), oneLong).has_value());
}

namespace {

// The edit between two texts as the highlighter finds it.
TopLevelRegions::Earlier editBetween(const QString& before, const QString& after, const std::vector<qsizetype>& starts)
{
    // The edit is dereferenced unchecked, so the two texts must differ: inputEdit gives nothing
    // for equal ones.
    const auto edit = TreeSitterHighlighter::inputEdit(before, after);
    // inputEdit counts bytes, two for each UTF-16 unit, while starts are in units.
    return {starts, qsizetype(edit->start_byte / 2), qsizetype(edit->old_end_byte / 2), qsizetype(edit->new_end_byte / 2)};
}

} // namespace

// Starts found from an earlier text's, after an edit, must be the ones the text
// alone gives, wherever the edit falls and whatever it does to the state the
// scan carries from line to line.
TEST(TopLevelRegions, StartsFoundAfterAnEditAreTheTextsOwn)
{
    QString code;
    for (int i = 0; i < 40; ++i)
        code += QStringLiteral("/* item %1 */\nstatic int f%1(int a)\n{\n\treturn a + %1;\n}\n\nEXPORT_SYMBOL(f%1);\n\n"
                               "struct s%1 {\n\tint x;\n};\n\n").arg(i);
    QString json = QStringLiteral("[\n");
    for (int i = 0; i < 200; ++i)
        json += QStringLiteral("  {\"id\": %1, \"name\": \"n%1\"},\n").arg(i);
    json += QStringLiteral("  0\n]\n");
    const auto at = [](const QString& text, const char* needle) { return text.indexOf(QLatin1String(needle)); };

    struct Case {
        const char* name;
        const char* language;
        // A reference to one of the two texts above, which outlive the table. The edit takes its
        // text by value, so the base stays as it was for the next case.
        const QString& base;
        std::function<QString(QString)> edit;
    };
    // Offsets are chosen to land inside a token or on one mark. Adding 7 to the place of "id": 77
    // falls between the two digits and gives 717; adding 1 to the place of the brace that ends
    // item 40 picks the comma after it, without which item 41 is no longer a cut.
    const Case cases[] = {
        {"a character typed inside a function", "c", code, [&](QString t) { return t.insert(at(t, "a + 7;"), u'x'); }},
        {"on a start's own line", "c", code, [&](QString t) { return t.insert(at(t, "static int f9("), u' '); }},
        {"the blank line before a start filled", "c", code, [&](QString t) { return t.insert(at(t, "\nstatic int f9(") - 1, u';'); }},
        {"a closing line removed", "c", code, [&](QString t) { return t.remove(at(t, "}\n\nEXPORT_SYMBOL(f3)"), 1); }},
        {"a comment opened to the end", "c", code, [&](QString t) { return t.insert(at(t, "struct s20"), QStringLiteral("/*")); }},
        {"a comment closed early", "c", code, [&](QString t) { return t.remove(at(t, " */\nstatic int f12("), 3); }},
        {"a string opened on a start's line", "c", code, [&](QString t) { return t.insert(at(t, "EXPORT_SYMBOL(f5)"), u'"'); }},
        {"the first line edited", "c", code, [&](QString t) { return t.insert(0, QStringLiteral("}\n\n")); }},
        {"the last character removed", "c", code, [&](QString t) { return t.chopped(1); }},
        {"many functions replaced", "c", code,
         [&](QString t) { return t.replace(at(t, "struct s4"), at(t, "struct s30") - at(t, "struct s4"), QStringLiteral("int y;\n")); }},
        {"a digit typed in an item", "json", json, [&](QString t) { return t.insert(at(t, "\"id\": 77") + 7, u'1'); }},
        {"a comma removed", "json", json, [&](QString t) { return t.remove(at(t, "},\n  {\"id\": 41,") + 1, 1); }},
        {"a string opened", "json", json, [&](QString t) { return t.insert(at(t, "\"n60\""), u'"'); }},
        {"an item opened that never closes", "json", json, [&](QString t) { return t.insert(at(t, "  {\"id\": 90,"), QStringLiteral("  [\n")); }},
        {"the opening bracket removed", "json", json, [&](QString t) { return t.remove(0, 1); }},
    };
    for (const Case& c : cases) {
        // The earlier starts must have been found with the same perPiece as the new ones, so both
        // are computed inside this loop.
        for (const unsigned perPiece : {1u, 16u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(perPiece) + " per piece");
            const QString language = QLatin1String(c.language);
            const std::vector<qsizetype> earlierStarts = TopLevelRegions::starts(language, c.base, perPiece);
            const QString text = c.edit(c.base);
            ASSERT_NE(text, c.base);
            const TopLevelRegions::Earlier earlier = editBetween(c.base, text, earlierStarts);
            EXPECT_EQ(TopLevelRegions::starts(language, text, perPiece, &earlier), TopLevelRegions::starts(language, text, perPiece));
        }
    }

    // Edit after edit, each from the starts the one before found.
    const QString pieces[] = {QStringLiteral("}\n\n"), QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("\n"),
                              QStringLiteral("\""), QStringLiteral("int x;\n"), QStringLiteral(","), QStringLiteral("[{"),
                              QStringLiteral("]"), QStringLiteral("\n\n#if A\n"), QStringLiteral("R\"(")};
    // A fixed seed gives the same edits on each run, so the step named in a failure can be reached
    // again.
    std::mt19937 random(42);
    for (const char* language : {"c", "json"}) {
        SCOPED_TRACE(language);
        QString text = QLatin1String(language) == QLatin1String("c") ? code : json;
        std::vector<qsizetype> starts = TopLevelRegions::starts(QLatin1String(language), text, 1);
        for (int step = 0; step < 300; ++step) {
            QString next = text;
            // The position may equal the size, which allows typing at the very end. Nothing can be
            // removed there, so the branch below then inserts.
            const qsizetype where = qsizetype(random() % quint32(next.size() + 1));
            if (random() % 3 == 0 && where < next.size())
                next.remove(where, qsizetype(random() % 8) + 1);
            else
                next.insert(where, pieces[random() % std::size(pieces)]);
            if (next == text)
                continue;
            const TopLevelRegions::Earlier earlier = editBetween(text, next, starts);
            starts = TopLevelRegions::starts(QLatin1String(language), next, 1, &earlier);
            // Stops at the first mismatch, because the next step starts from these starts.
            ASSERT_EQ(starts, TopLevelRegions::starts(QLatin1String(language), next, 1)) << "step " << step;
            text = next;
        }
    }
}
