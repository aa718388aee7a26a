#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>

// Reads the standard error of a Swift compiler run that took the document from
// standard input ("<stdin>:line:column: error|warning: message") into ranges of
// the document text. Notes, other files, source excerpts and caret lines are
// skipped. Stateless; any thread.
namespace SwiftCompilerDiagnostics {

struct Result {
    Platform::TextRange range;  // from the column, 1 to 64 units, within the text
    qint64 severity = 1;        // 1 error, 2 warning
    QString message;
};

QList<Result> parse(const QString& standardError, const QString& text);

} // namespace SwiftCompilerDiagnostics
