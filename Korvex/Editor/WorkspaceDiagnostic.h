#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QUrl>

// One reported diagnostic of a file, as the application-wide list keeps it: the
// shell holds these per file, the sidebar lists them and the editor's language
// state reports them. A plain value.
struct WorkspaceDiagnostic {
    QUrl url;
    LSPDiagnostic diagnostic;
    qsizetype line = 1;   // 1-based
    qsizetype column = 1; // 1-based, UTF-16
};
