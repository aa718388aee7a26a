#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Highlighting/TreeSitterSupport.h>

#include "PaintedUnits.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cstdlib>
#include <functional>
#include <random>

// A session re-queries only around an edit and keeps its other tokens, and the
// editor repaints only the range the call reports as changed. Both must give
// the colours of a fresh highlight of the new text after the edits that change
// colours far from where they are typed (a comment or string opened or
// closed), at the ends of the text, after text of several units per
// character, when a line break goes, and when an edit is undone and redone.

namespace {

using Tokens = std::vector<TreeSitterToken>;

TreeSitterHighlighter& highlighter() { return TreeSitterHighlighter::shared(); }

QString repeated(const QString& unit, qsizetype length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QString(unit).replace(QStringLiteral("%1"), QString::number(i));
    return text;
}

std::string describe(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return QStringLiteral("unit %1: \"%2\" against \"%3\"").arg(i).arg(a[i], b[i]).toStdString();
    }
    return QStringLiteral("lengths %1 and %2").arg(a.size()).arg(b.size()).toStdString();
}

// The editor's screen after a call: the previous painting moved by the edit,
// with the reported range painted again from the new tokens.
QStringList screenAfter(const QStringList& before, const QString& oldText, const QString& newText,
                        const Tokens& now, Platform::TextRange changed)
{
    QStringList screen = before;
    if (const auto edit = TreeSitterHighlighter::inputEdit(oldText, newText)) {
        const qsizetype start = edit->start_byte / 2;
        screen.remove(start, edit->old_end_byte / 2 - start);
        for (qsizetype i = start; i < qsizetype(edit->new_end_byte / 2); ++i)
            screen.insert(i, QString());
    }
    const QStringList fresh = paintedUnits(now, newText.size());
    for (qsizetype i = changed.location; i < changed.end() && i < newText.size(); ++i)
        screen[i] = fresh[i];
    return screen;
}

struct Edit {
    const char* name;
    std::function<QString(const QString&)> apply;
};

struct Language {
    const char* extension;
    QString unit; // repeated to make the text; "%1" numbers the copies
    std::vector<Edit> edits;
};

// `at(text, needle, offset)`: where to edit, in the middle of the text.
qsizetype middle(const QString& text, const QString& needle)
{
    const qsizetype at = text.indexOf(needle, text.size() / 2);
    return at >= 0 ? at : text.indexOf(needle);
}

QString inserted(QString text, qsizetype at, const QString& what) { return text.insert(at, what); }
QString removed(QString text, qsizetype at, qsizetype count) { return text.remove(at, count); }

// Edits every language is given: at both ends of the text and a character of
// two units.
std::vector<Edit> endEdits(const QString& opener)
{
    return {
        {"a comment opened at the start", [opener](const QString& t) { return opener + t; }},
        {"the first character deleted", [](const QString& t) { return t.mid(1); }},
        {"a word typed at the end", [](const QString& t) { return t + QStringLiteral("tail"); }},
        {"a comment opened at the end", [opener](const QString& t) { return t + opener; }},
        {"the last line break deleted", [](const QString& t) { return t.chopped(1); }},
        {"a character of two units typed in the middle",
         [](const QString& t) { return inserted(t, middle(t, QStringLiteral("é")) + 1, QString::fromUtf8("😀")); }},
    };
}

void checkEdits(const Language& language, qsizetype length)
{
    // Characters of one and two units early on and throughout, so that every
    // offset after them differs between units and bytes.
    const bool python = QLatin1String(language.extension) == QLatin1String("py");
    const QString base = QString::fromUtf8(python ? "# é😀\n" : "/* é😀 */\n") + repeated(language.unit, length);
    std::vector<Edit> edits = language.edits;
    for (Edit& edit : endEdits(python ? QStringLiteral("\"\"\"") : QStringLiteral("/*")))
        edits.push_back(std::move(edit));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const QString changedText = edit.apply(base);
        ASSERT_NE(changedText, base);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Tokens first = highlighter().highlight(base, language.extension, id, 200'000);
        QStringList screen = paintedUnits(first, base.size());
        // The edit, its undo, and the edit again.
        const QString steps[] = {changedText, base, changedText};
        QString previous = base;
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step == 1 ? "undone" : step == 2 ? "redone" : "made");
            const QString& text = steps[step];
            Platform::TextRange changed;
            const Tokens incremental = highlighter().tokenList(text, language.extension, id, 200'000, &changed).flattened();
            const Tokens fresh = highlighter().highlight(text, language.extension, std::nullopt, 200'000);
            const QStringList want = paintedUnits(fresh, text.size());
            ASSERT_EQ(paintedUnits(incremental, text.size()), want) << describe(paintedUnits(incremental, text.size()), want);
            EXPECT_TRUE(incremental == fresh);
            screen = screenAfter(screen, previous, text, incremental, changed);
            ASSERT_EQ(screen, want) << "outside the changed range " << changed.location << "+" << changed.length << ": "
                                    << describe(screen, want);
            previous = text;
        }
        highlighter().clearSession(id);
    }
}

std::vector<Language> languages()
{
    const auto at = [](const char* needle, qsizetype offset, const char* what) {
        return [=](const QString& t) { return inserted(t, middle(t, QLatin1String(needle)) + offset, QLatin1String(what)); };
    };
    const auto drop = [](const char* needle, qsizetype offset, qsizetype count) {
        return [=](const QString& t) { return removed(t, middle(t, QLatin1String(needle)) + offset, count); };
    };
    const QString cUnit = QString::fromUtf8(
        "// count é %1\nstatic int count_%1(const char *s, int n)\n{\n\tint k = n * %1; /* twice */\n"
        "\tif (s[0] == '\"')\n\t\treturn -1;\n\treturn k + (int)sizeof(\"s%1\");\n}\n\n");
    const QString cppUnit = QString::fromUtf8(
        "// Sum é %1\ntemplate <typename T>\nT sum%1(const std::vector<T>& v) {\n    T total{}; /* all */\n"
        "    for (auto x : v) total += x * %1;\n    std::string s = \"row %1\";\n    return total;\n}\n\n");
    const QString pyUnit = QString::fromUtf8(
        "class Model%1(Base):\n    \"\"\"One model é.\"\"\"\n    def run(self, values, limit=%1):\n"
        "        total = 0  # running\n        for v in values:\n            total += v * 2\n"
        "        return f\"{total} items\"\n\n");
    const QString jsUnit = QString::fromUtf8(
        "// g é %1\nfunction g%1(a, b) {\n  const t = `v${a}\n  w`; /* c */\n  return a + %1;\n}\n\n");
    const std::vector<Edit> cEdits = {
        {"a block comment opened", at("\tint k", 0, "/* ")},
        {"a block comment closed early", at("/* twice */", 3, "*/ ")},
        {"a block comment's end deleted", drop("/* twice */", 9, 2)},
        {"a string opened", at("\treturn k", 1, "\"")},
        {"a line comment's line break deleted", drop("\nstatic int", 0, 1)},
        {"a brace deleted", drop("{\n\tint k", 0, 1)},
    };
    std::vector<Edit> cppEdits = cEdits;
    cppEdits[0] = {"a block comment opened", at("    T total", 0, "/* ")};
    cppEdits[1] = {"a block comment closed early", at("/* all */", 3, "*/ ")};
    cppEdits[2] = {"a block comment's end deleted", drop("/* all */", 7, 2)};
    cppEdits[3] = {"a string opened", at("    return total", 4, "\"")};
    cppEdits[4] = {"a line comment's line break deleted", drop("\ntemplate", 0, 1)};
    cppEdits[5] = {"a raw string opened", at("    return total", 4, "R\"(")};
    return {
        {"c", cUnit, cEdits},
        {"cpp", cppUnit, cppEdits},
        {"py", pyUnit, {
            {"a docstring opened", at("        total = 0", 0, "\"\"\"")},
            {"a docstring's closing quotes deleted", drop("é.\"\"\"", 2, 3)},
            {"a string opened", at("            total +=", 12, "'")},
            {"a comment's line break deleted", drop("# running\n", 9, 1)},
            {"a line break typed inside a call", at("limit=", 0, "\n")},
            {"a body dedented", drop("        return f", 0, 4)},
        }},
        {"js", jsUnit, {
            {"a template literal opened", at("  return a", 2, "`")},
            {"a template literal's backquote deleted", drop("  w`;", 3, 1)},
            {"a block comment opened", at("  const t", 0, "/*")},
            {"a line comment's line break deleted", drop("\nfunction g", 0, 1)},
        }},
    };
}

TEST(IncrementalHighlight, HardEditsGiveTheColoursOfAFreshHighlight)
{
    // A short text is queried in one pass; a long one in pieces on several
    // cores, and a long C or C++ text is parsed region by region.
    for (const Language& language : languages()) {
        for (const qsizetype length : {qsizetype(3'000), qsizetype(80'000)}) {
            SCOPED_TRACE(std::string(language.extension) + " of " + std::to_string(length) + " units");
            checkEdits(language, length);
        }
    }
}

// A session writes a new list into the memory of one it replaced, once no
// caller holds that one any more. Lists a caller still holds must keep their
// tokens however many edits follow, and lists let go of must not leak into
// the new ones.
TEST(IncrementalHighlight, ListsHandedOutStayAsTheyWereAfterLaterEdits)
{
    QString text = repeated(QStringLiteral("function g%1(a, b) { const t = a * b; return t + \"%1\"; }\n"), 20'000);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<std::pair<TreeSitterTokenList, Tokens>> held;
    for (int edit = 0; edit < 8; ++edit) {
        SCOPED_TRACE(edit);
        text.insert(text.size() / 3 + edit * 7, edit % 2 ? QStringLiteral("x") : QStringLiteral("/*y*/"));
        TreeSitterTokenList list = highlighter().tokenList(text, "js", id, 200'000);
        const Tokens fresh = highlighter().highlight(text, "js", std::nullopt, 200'000);
        ASSERT_TRUE(list.flattened() == fresh);
        // Every third list is held on to; the others are let go at once.
        if (edit % 3 == 0)
            held.emplace_back(std::move(list), fresh);
        for (const auto& [kept, tokens] : held)
            ASSERT_TRUE(kept.flattened() == tokens);
    }
    highlighter().clearSession(id);
}

// The parts of a text whose syntax an edit changed are found from the
// top-level nodes the new tree does not share with the old one. Whatever the
// edit, they must cover every range tree-sitter itself reports as changed.
TEST(IncrementalHighlight, ChangedTopLevelNodesCoverTreeSittersChangedRanges)
{
    const struct {
        const char* extension;
        QString unit;
    } cases[] = {
        {"c", QStringLiteral("/* n %1 */\nint f%1(int a) {\n\tif (a > %1) return a * 2;\n\treturn \"s%1\"[0];\n}\n\n")},
        {"cpp", QStringLiteral("// n %1\ntemplate <class T> T g%1(T a) { return a + %1; }\nstruct S%1 { int x = %1; };\n")},
        {"py", QStringLiteral("def f%1(a, b=%1):\n    \"\"\"Doc %1.\"\"\"\n    return a + b  # c\n\nX%1 = [1, 'x']\n")},
        {"js", QStringLiteral("function f%1(a,b){var c=a+b*%1;if(c>10){return \"s%1\"+c}else{return[a,b,{k:%1}]}};")},
        {"json", QStringLiteral("[{\"id\": %1, \"s\": \"v%1\"}, null]\n")},
    };
    const QString alphabet = QStringLiteral("a1 \n\"'{}()[]/*#;:=`,");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const TSLanguage* grammar = TreeSitterHighlighter::language(c.extension);
        ASSERT_NE(grammar, nullptr);
        const auto parser = TreeSitterSupport::makeParser(grammar);
        QString text = repeated(c.unit, 6'000);
        TreeSitterSupport::Tree tree = TreeSitterSupport::parse(parser.get(), text);
        // A session keeps the list of its tree's top-level nodes and brings it
        // through each edit instead of listing the edited tree again.
        TreeSitterSupport::TopLevel kept(korvexTopLevelNodes(tree.get(), true));
        std::mt19937 random(7);
        for (int step = 0; step < 300; ++step) {
            QString next = text;
            const auto at = qsizetype(random() % (next.size() + 1));
            if (random() % 3 == 0 && at < next.size())
                next.remove(at, qsizetype(1 + random() % 4));
            else
                next.insert(at, alphabet[qsizetype(random() % alphabet.size())]);
            const auto edit = TreeSitterHighlighter::inputEdit(text, next);
            ASSERT_TRUE(edit.has_value());
            korvexTopLevelEdit(kept.get(), &*edit);
            ts_tree_edit(tree.get(), &*edit);
            TreeSitterSupport::Tree parsed = TreeSitterSupport::parse(parser.get(), next, tree.get());
            ASSERT_TRUE(parsed);
            TreeSitterSupport::TopLevel now(korvexTopLevelNodes(parsed.get(), true));
            uint32_t count = 0;
            TSRange* theirs = ts_tree_get_changed_ranges(tree.get(), parsed.get(), &count);
            for (const bool fromKeptList : {false, true}) {
                const auto ours = fromKeptList
                    ? TreeSitterSupport::changedRanges(tree.get(), parsed.get(), next.size(), kept.get(), now.get())
                    : TreeSitterSupport::changedRanges(tree.get(), parsed.get(), next.size());
                qsizetype lo = edit->start_byte / 2;
                qsizetype hi = edit->new_end_byte / 2;
                for (const Platform::TextRange range : ours) {
                    lo = std::min(lo, range.location);
                    hi = std::max(hi, range.end());
                }
                for (uint32_t i = 0; i < count; ++i) {
                    const qsizetype from = theirs[i].start_byte / 2;
                    const qsizetype to = theirs[i].end_byte / 2;
                    EXPECT_TRUE(from >= lo && to <= hi) << "step " << step << (fromKeptList ? " (kept list)" : "")
                                                        << ": tree-sitter's " << from << "-" << to << " outside " << lo
                                                        << "-" << hi;
                }
            }
            std::free(theirs);
            text = next;
            // The old tree goes before the kept list of its nodes, as in a session.
            tree = std::move(parsed);
            kept = std::move(now);
        }
    }
}

} // namespace
