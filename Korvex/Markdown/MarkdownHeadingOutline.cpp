/*
 * Walks the text line by line, turns an ATX or underlined line into a heading node, hangs it under
 * the last open heading of a lower level, and at the end copies the node tree into document
 * symbols. Nodes are shared because the tree and the stack of open headings hold the same ones
 * while children are still being added.
 */
#include "MarkdownHeadingOutline.h"

#include "MarkdownLines.h"

#include <QRegularExpression>

#include <memory>

namespace {

struct HeadingNode {
    int level = 1;
    QString name;
    Platform::TextRange range;
    QList<std::shared_ptr<HeadingNode>> children;
};

LSPDocumentSymbol symbol(const HeadingNode& node)
{
    LSPDocumentSymbol result{node.name, std::nullopt, 5, node.range, node.range, {}};
    for (const auto& child : node.children)
        result.children.append(symbol(*child));
    return result;
}

bool consistsOf(const QString& line, QChar c)
{
    if (line.size() < 2)
        return false;
    for (const QChar ch : line) {
        if (ch != c)
            return false;
    }
    return true;
}

} // namespace

QList<LSPDocumentSymbol> markdownHeadingSymbols(const QString& text)
{
    // The title is matched lazily, so closing number signs and the space before them fall outside
    // it: "## Plan ##" gives level 2 and "Plan".
    static const QRegularExpression atx(QStringLiteral("^(#{1,6})\\s+(.+?)\\s*#*\\s*$"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    const QList<qsizetype> starts = markdownLineStarts(text);
    const auto lineText = [&](qsizetype index) {
        const qsizetype start = starts.at(index);
        const qsizetype end = index + 1 < starts.size() ? starts.at(index + 1) : text.size();
        return trimmedLineBreaks(text.mid(start, end - start));
    };

    QList<std::shared_ptr<HeadingNode>> topLevel;
    QList<std::shared_ptr<HeadingNode>> stack;
    for (qsizetype index = 0; index < starts.size(); ++index) {
        const QString line = lineText(index);
        int level = 0;
        QString title;
        const auto match = atx.isValid() ? atx.match(line) : QRegularExpressionMatch();
        if (match.hasMatch() && match.capturedStart(2) >= 0) {
            level = int(match.capturedLength(1));
            title = match.captured(2);
        } else if (index + 1 < starts.size()) {
            const QString underline = lineText(index + 1).trimmed();
            if (consistsOf(underline, u'='))
                level = 1;
            else if (consistsOf(underline, u'-'))
                level = 2;
            title = line;
        }
        // A "---" below an empty line sets level 2 but leaves the title empty, so such a divider
        // makes no heading.
        if (level == 0 || title.isEmpty())
            continue;

        const qsizetype offset = line.indexOf(title);
        auto node = std::make_shared<HeadingNode>(
            HeadingNode{level, title, {starts.at(index) + offset, title.size()}, {}});
        // Closes headings of the same or a deeper level: with H1, H2 and H3 open, a new H2 removes
        // H3 and H2 and lands under H1.
        while (!stack.isEmpty() && stack.last()->level >= level)
            stack.removeLast();
        if (stack.isEmpty())
            topLevel.append(node);
        else
            stack.last()->children.append(node);
        stack.append(node);
    }

    QList<LSPDocumentSymbol> result;
    for (const auto& node : std::as_const(topLevel))
        result.append(symbol(*node));
    return result;
}
