#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QList>
#include <QString>

// Three line-based checks over raw Markdown text, reported as the language
// services' diagnostics (range in UTF-16 units from the start of the text,
// severity 1 error / 2 warning, message). The messages are English and not
// translated.
class MarkdownLint {
public:
    // Heading level jumps (warning), empty link destinations (warning, the
    // first of each line), and a ``` fence left open at the end (error, last).
    static QList<LSPDiagnostic> diagnostics(const QString& text);

    MarkdownLint() = delete;
};
