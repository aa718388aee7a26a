#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Delimited text (comma-, tab- or otherwise separated values with double-quote
// quoting) to rows of fields and back. Rows may differ in length. Stateless, any
// thread; every input has a result.
namespace CSVCodec {

// LF, CR and CR LF each end a row; a quote anywhere outside quotes opens a quoted
// part; an unclosed quote takes the rest of the text into the last field.
QList<QStringList> parse(const QString& text, QChar delimiter);

// Fields holding the delimiter, a quote, LF or CR are quoted with quotes doubled;
// rows are joined with LF, with no line break after the last.
QString encode(const QList<QStringList>& rows, QChar delimiter);

} // namespace CSVCodec
