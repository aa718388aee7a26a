/*
 * Derives a lookup key from a document's name: of() picks the suffix, and normalized() folds its
 * case and spelling.
 */
#include "DocumentExtension.h"

#include "Document.h"

#include <QFileInfo>

namespace DocumentExtension {

QString normalized(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("python"))
        return QStringLiteral("py");
    if (lower == QLatin1String("javascript"))
        return QStringLiteral("js");
    return lower;
}

QString of(const Document& document)
{
    QString extension;
    if (document.fileURL)
        extension = QFileInfo(document.fileURL->path()).suffix();
    // Also reached when the file has a name without a suffix, such as "Makefile".
    if (extension.isEmpty() && document.untitledName)
        extension = QFileInfo(*document.untitledName).suffix();
    return normalized(extension);
}

} // namespace DocumentExtension
