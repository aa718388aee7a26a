#include "ThemeFiles.h"

#include <Platform/Foundation/AtomicFile.h>

#include <QFile>
#include <QJsonDocument>

namespace ThemeFiles {

QString proposedFileName(const EditorTheme& theme)
{
    QString name = theme.name;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    return name + fileSuffix;
}

QByteArray encode(const EditorTheme& theme)
{
    // QJsonObject keeps its keys in ascending order, which is the sorted form.
    return QJsonDocument(theme.toJson()).toJson(QJsonDocument::Indented);
}

Platform::Result<void> write(const EditorTheme& theme, const QString& path)
{
    return Platform::writeFileAtomically(path, encode(theme));
}

Platform::Result<EditorTheme> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Platform::failure(QStringLiteral("ThemeFiles"), int(file.error()), file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Platform::failure(QStringLiteral("ThemeFiles"), int(file.error()), file.errorString());
    return EditorTheme::decode(bytes);
}

} // namespace ThemeFiles
