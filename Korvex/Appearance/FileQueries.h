#pragma once

#include <QUrl>

// Whether a file URL names a folder. False for anything else, for a URL that is
// not a local file and when the lookup fails.
bool isDirectory(const QUrl& url);
