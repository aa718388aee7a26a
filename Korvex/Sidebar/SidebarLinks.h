#pragma once

#include <QString>

#include <optional>

// The "korvex" links written into the sidebar's text, one per clickable row or
// control, and their reading. Only the host and the path count:
//   korvex://chooseFolder, korvex://chooseFile     the empty state's two buttons
//   korvex://mode/<files|outline|diagnostics>      the mode tabs
//   korvex://row/<i>, korvex://outline/<i>, korvex://diagnostic/<i>
// An index is 0-based, in decimal, into the list the text was written from.
namespace SidebarLinks {

enum class Host { none, chooseFolder, chooseFile, row, mode, outline, diagnostic };

struct Link {
    Host host = Host::none;
    QString path;
};

Link parse(const QString& link);
// The index of a link path: "/" trimmed from both ends, an optionally signed
// decimal integer, at least 0 and below `count`; none otherwise.
std::optional<qsizetype> index(const QString& path, qsizetype count);

QString row(qsizetype index);
QString outline(qsizetype index);
QString diagnostic(qsizetype index);
QString mode(const QString& caseName);
inline const QString chooseFolder = QStringLiteral("korvex://chooseFolder");
inline const QString chooseFile = QStringLiteral("korvex://chooseFile");

} // namespace SidebarLinks
