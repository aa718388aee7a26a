#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>

// Three line-based checks over raw Markdown text, reported the way the
// language services report diagnostics (range in UTF-16 units from the start
// of the text, severity 1 error / 2 warning, message). The messages are English
// and not translated.
class MarkdownLint {
public:
    struct Diagnostic {
        Platform::TextRange range;
        int severity = 2;
        QString message;
        friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
    };

    // Heading level jumps (warning), empty link destinations (warning, the
    // first of each line), and a ``` fence left open at the end (error, last).
    static QList<Diagnostic> diagnostics(const QString& text);

    MarkdownLint() = delete;
};
