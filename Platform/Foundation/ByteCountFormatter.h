#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace Platform {

// A file size for people, in decimal units (1 KB = 1,000 bytes) and the given
// locale's numbers: "0 bytes", "1 byte", "999 bytes", "12 KB", "1.5 MB", "2.35 GB".
QString formatFileSize(quint64 bytes, const QLocale& locale = QLocale::system());

} // namespace Platform
