/*
 * Feeds short Markdown texts to the linter and the heading outline and compares what comes back
 * with tables of expected results. Both results are first flattened to strings, so a failed row
 * prints the whole list or tree in readable form.
 */
#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownHeadingOutline.h>
#include <Korvex/Markdown/MarkdownLint.h>

#include <gtest/gtest.h>

namespace {

using D = LSPDiagnostic;

// Diagnostics have no equality of their own: compare them as text.
QString text(const QList<LSPDiagnostic>& diagnostics)
{
    QStringList lines;
    for (const LSPDiagnostic& d : diagnostics)
        lines.append(QStringLiteral("%1+%2 s%3 %4").arg(d.range.location).arg(d.range.length).arg(d.severity).arg(d.message));
    return lines.join(u'\n');
}

// The length takes in the line's newline when there is one: "### B" on the line after "# A" starts
// at 4 and spans 6.
D jump(qsizetype at, qsizetype length, int from, int to)
{
    return {{at, length}, 2, QStringLiteral("Heading level jumps from H%1 to H%2").arg(from).arg(to)};
}

D emptyLink(qsizetype at, qsizetype length)
{
    return {{at, length}, 2, QStringLiteral("Empty link destination")};
}

D unclosed(qsizetype at)
{
    return {{at, 3}, 1, QStringLiteral("Unclosed fenced code block")};
}

// "name@location+length[children]" for a whole outline, to compare trees in one line.
QString shape(const QList<LSPDocumentSymbol>& symbols)
{
    QStringList parts;
    for (const LSPDocumentSymbol& s : symbols) {
        EXPECT_EQ(s.kind, 5);
        EXPECT_EQ(s.detail, std::nullopt);
        EXPECT_EQ(s.selectionRange, s.range);
        QString part = QStringLiteral("%1@%2+%3").arg(s.name).arg(s.range.location).arg(s.range.length);
        if (!s.children.isEmpty())
            part += u'[' + shape(s.children) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

} // namespace

TEST(MarkdownLint, Rules)
{
    struct Case {
        const char* text;
        QList<D> diagnostics;
    };
    const QString longHeading = QStringLiteral("# A\n### ") + QString(100, u'x') + u'\n';
    // Results are ordered by rule, not by position: in the row with two fences the empty link at
    // 23 comes before the unclosed fence at 15. That 15 is the start of the line, two spaces
    // before the backticks. Lines starting with # inside a fence still count as headings.
    const Case cases[] = {
        {"", {}},
        {"# A\n### B\n", {jump(4, 6, 1, 3)}},
        {"# A\n## B\n### C\n", {}},
        {"### A\n# B\n##### C\n", {jump(10, 8, 1, 5)}},
        {"# A\n### B\n#### C\n###### D", {jump(4, 6, 1, 3), jump(17, 8, 4, 6)}},
        {"# A\n#B\n  ### C\n####### D\n", {}},
        {"See [here]() and [there]( ).", {emptyLink(4, 8)}},
        {"x\n![alt]()", {emptyLink(3, 7)}},
        {"[a]\t(b)", {}},
        {"```\ncode\n", {unclosed(0)}},
        {"```sh\n# comment\n### deeper\n```\n", {jump(16, 11, 1, 3)}},
        {"text\n```\na\n```\n  ```js\n[x]()\n", {emptyLink(23, 5), unclosed(15)}},
        {"~~~\ncode\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(MarkdownLint::diagnostics(QString::fromUtf8(c.text))), text(c.diagnostics)) << c.text;
    // The heading line is 105 units long with its newline, but the reported range stops at 80.
    EXPECT_EQ(text(MarkdownLint::diagnostics(longHeading)), text({jump(4, 80, 1, 3)}));
}

TEST(MarkdownHeadingOutline, Trees)
{
    struct Case {
        const char* text;
        const char* shape;
    };
    // Ranges cover the heading text without its marks, in UTF-16 units: the emoji takes two, so
    // the last row's first heading is 6 long. A skipped level still nests, as C does under A.
    const Case cases[] = {
        {"# A\n## B\n### C\n## D\n# E", "A@2+1[B@7+1[C@13+1] D@18+1] E@22+1"},
        {"## B\n# A", "B@3+1 A@7+1"},
        {"# A\n### C", "A@2+1[C@8+1]"},
        {"####### x\n#word\n  # indented", ""},
        {"## Title ##\n# C#", "Title@3+5 C@14+1"},
        {"Title\n===\nSub\n--\nNo\n-\nNot\n= =", "Title@0+5[Sub@10+3]"},
        {"\n---\ntext\n---", "text@5+4"},
        {"```\n# inside code\n```", "inside code@6+11"},
        {"  Spaced  \n==", "  Spaced  @0+10"},
        {"", ""},
        {"# \u00e9t\u00e9 \U0001F600\n## b", "\u00e9t\u00e9 \U0001F600@2+6[b@12+1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(markdownHeadingSymbols(QString::fromUtf8(c.text))), QString::fromUtf8(c.shape)) << c.text;
}
