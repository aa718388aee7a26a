#pragma once

#include <Korvex/Highlighting/ProjectSymbolIndex.h>

#include <QString>
#include <QUrl>

#include <vector>

// The rows of the palette's go-to-symbol mode, without their actions: the shown
// file's symbols (tree-sitter's, else a keyword pattern) and the project's.
// Widget-free; the project rows may be built on any thread.
namespace CommandPaletteSymbols {

// Texts longer than this many UTF-16 units list no symbols of their own.
inline constexpr qsizetype maxFileLength = 600'000;
// The project index is asked for this many symbols and at most projectRowLimit become rows.
inline constexpr int projectSymbolLimit = 5000;
inline constexpr int projectRowLimit = 800;

struct FileRow {
    QString title;
    QString detail;  // the kind, " · " and the translated line
    int line = 1;    // 1-based
};

struct ProjectRow {
    QString title;
    QString detail;  // the kind, " · ", the file name, ":" and the line
    QString path;
    int line = 1;
};

// One row per symbol name and line, in symbol order; `extension` lower-cased.
std::vector<FileRow> fileRows(const QString& text, const QString& extension);
// The first projectRowLimit symbols that are not in the shown file.
std::vector<ProjectRow> projectRows(const std::vector<ProjectSymbolIndex::Symbol>& symbols, const QUrl& shownFile);

} // namespace CommandPaletteSymbols
