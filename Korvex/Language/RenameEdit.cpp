/*
 * Builds the edits of a rename from a list of found references, and turns a workspace edit into
 * text a person can check. Positions stay as line and character in the first step; only the second
 * needs document text, which it fetches through a callback and resolves with WorkspaceEditApplier.
 * The two steps share no state, so an edit from another source can be previewed as well.
 */
#include "RenameEdit.h"

#include "WorkspaceEditApplier.h"

#include <Korvex/Appearance/Localization.h>

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace RenameEdit {

std::optional<LSPWorkspaceEdit> fromReferences(const QList<LSPLocation>& locations, const QString& oldName,
                                               const QString& newName)
{
    if (locations.isEmpty())
        return std::nullopt;
    LSPWorkspaceEdit edit;
    QSet<QString> seen;
    for (const LSPLocation& location : locations) {
        const LSPPosition start = location.start;
        // A missing end is filled in before the key is built, so both forms of one reference count
        // as equal: for "foo" at 4:8 without an end, the key ends in "#4:8-4:11", the same as for
        // an explicit end at 4:11. A repeated replacement would overlap itself, and
        // WorkspaceEditApplier::resolve() refuses a whole list for that.
        const LSPPosition end = location.end.value_or(LSPPosition{start.line, start.character + oldName.size()});
        const QString key = QStringLiteral("%1#%2:%3-%4:%5")
                                .arg(location.url.path())
                                .arg(start.line)
                                .arg(start.character)
                                .arg(end.line)
                                .arg(end.character);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        edit.editsByURL[location.url].append(LSPTextEdit{start, end, newName});
    }
    return edit;
}

std::optional<Preview> preview(const LSPWorkspaceEdit& edit, const QString& oldName, const QString& newName,
                               const std::function<std::optional<QString>(const QUrl& url)>& textOf)
{
    QList<QUrl> files = edit.editsByURL.keys();
    // Sorting makes the rows independent of the order in which the container hands out its keys.
    std::sort(files.begin(), files.end(), [](const QUrl& a, const QUrl& b) { return a.path() < b.path(); });
    Preview result;
    result.fileCount = files.size();
    for (const QUrl& url : files) {
        const QString text = textOf(url).value_or(QString());
        const QString name = QFileInfo(url.path()).fileName();
        for (const LSPTextEdit& textEdit : edit.editsByURL.value(url)) {
            const auto start = WorkspaceEditApplier::offset(textEdit.start, text);
            const auto end = WorkspaceEditApplier::offset(textEdit.end, text);
            if (!start || !end || *end < *start)
                continue;
            // Offset 0 is handled apart because lastIndexOf() takes a start of -1 as the last
            // character. With "a\nfoo b" and start 2, the line feed at 1 gives lineStart 2, no
            // later one gives lineEnd 7, and the line number is 2.
            const qsizetype lineStart = *start == 0 ? 0 : text.lastIndexOf(u'\n', *start - 1) + 1;
            qsizetype lineEnd = text.indexOf(u'\n', *start);
            if (lineEnd < 0)
                lineEnd = text.size();
            const qsizetype lineNumber = 1 + QStringView(text).left(*start).count(u'\n');
            result.rows.append(QStringLiteral("%1:%2  %3")
                                   .arg(name)
                                   .arg(lineNumber)
                                   .arg(QStringView(text).mid(lineStart, lineEnd - lineStart).trimmed()));
        }
    }
    if (result.rows.isEmpty())
        return std::nullopt;
    const QString header = Localization::format(QStringLiteral("將修改 %d 個檔案、%d 處。"),
                                                {result.fileCount, result.rows.size()});
    result.text = (QStringList{header, QString()} + result.rows
                   + QStringList{QString(), oldName + QStringLiteral(" → ") + newName})
                      .join(u'\n');
    return result;
}

} // namespace RenameEdit
