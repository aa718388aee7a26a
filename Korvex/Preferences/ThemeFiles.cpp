#include "ThemeFiles.h"

#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Documents/RegularFile.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QJsonDocument>

#include <cerrno>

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
    // Only a regular file is opened (a FIFO or a device would block or never end),
    // and its size is checked before anything is read.
    auto file = RegularFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    if (file->size() > maximumFileSize)
        return RegularFile::errnoFailure(EFBIG, path);
    const auto bytes = file->readAll(maximumFileSize + 1);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (bytes->size() > maximumFileSize)
        return RegularFile::errnoFailure(EFBIG, path);
    auto theme = EditorTheme::decode(*bytes);
    if (!theme)
        return theme;
    for (auto it = theme->colors.cbegin(); it != theme->colors.cend(); ++it) {
        if (!colorFromHex(it.value())) {
            return Platform::failure(QStringLiteral("ThemeFiles"), EINVAL,
                                     QStringLiteral("The colour \"%1\" is not a hexadecimal colour: \"%2\"")
                                         .arg(it.key(), it.value().left(40)));
        }
    }
    return theme;
}

} // namespace ThemeFiles
