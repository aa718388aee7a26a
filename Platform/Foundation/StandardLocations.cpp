/*
 * Builds the data, config and cache paths by adding "/Korvex" to the generic folders Qt reports,
 * and passes the temporary folder on unchanged; it returns strings only and creates no folder.
 */
#include "Bundle.h"

#include <QDir>
#include <QStandardPaths>

namespace Platform {

QString StandardLocations::applicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Korvex");
}

QString StandardLocations::configDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Korvex");
}

QString StandardLocations::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Korvex");
}

QString StandardLocations::temporaryDirectory()
{
    return QDir::tempPath();
}

} // namespace Platform
