#pragma once

#include <QString>

// The one HTML-escaping step of every Markdown stage: "&", "<", ">" and the
// double quote, in that order, so text and double-quoted attribute values are
// both safe.
QString markdownEscapeHTML(const QString& text);
