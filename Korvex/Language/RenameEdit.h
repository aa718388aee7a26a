#pragma once

#include "LSPTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The edits of a rename and the text that previews them. Values only; any thread.
namespace RenameEdit {

// One edit per distinct reference, each replacing the reference's range (or,
// without an end, the old name's length from its start) by `newName`, grouped
// by file in the order met; none for no locations.
std::optional<LSPWorkspaceEdit> fromReferences(const QList<LSPLocation>& locations, const QString& oldName,
                                               const QString& newName);

struct Preview {
    qsizetype fileCount = 0;  // every file of the edit, shown or not
    QStringList rows;         // "name:line  the trimmed line", one per placeable edit
    QString text;             // header, rows and "old → new", ready to show
};

// The preview of `edit`: files in path order, each read through `textOf`
// (the open document's text, else the file; none reads as empty); edits that
// cannot be placed in that text get no row. None when no row remains.
std::optional<Preview> preview(const LSPWorkspaceEdit& edit, const QString& oldName, const QString& newName,
                               const std::function<std::optional<QString>(const QUrl& url)>& textOf);

} // namespace RenameEdit
