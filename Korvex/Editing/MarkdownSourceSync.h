#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

#include <optional>

// How the preview page reaches back into the Markdown source: the page's whole
// text, written back as Markdown, becomes one minimal edit of the source; the
// text of a clicked block becomes the range of the source to select. UTF-16 units.
namespace MarkdownSourceSync {

struct Replacement {
    Platform::TextRange replaced; // in the old text
    QString text;                 // what stands there in the new text
    friend bool operator==(const Replacement&, const Replacement&) = default;
};

// The one replacement that turns `oldText` into `newText`: the range between
// their common prefix and common suffix (which never overlap). Equal texts give
// an empty replacement at the end.
Replacement minimalEdit(QStringView oldText, QStringView newText);

// Where the source of a clicked block is: the first non-empty line of the click
// (trimmed of spaces and tabs; the whole click when it has none) found in the
// source ignoring case, first occurrence; failing that the same line without
// its spaces when that keeps at least three characters. None when not found.
std::optional<Platform::TextRange> sourceRangeForClick(QStringView source, QStringView clicked);

} // namespace MarkdownSourceSync
