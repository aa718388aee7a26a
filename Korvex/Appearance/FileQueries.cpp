#include "FileQueries.h"

#include <QFileInfo>

bool isDirectory(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    return QFileInfo(url.toLocalFile()).isDir();
}
