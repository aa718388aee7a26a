/*
 * Parses delimited text in one pass, with a flag for being inside quotes, and writes rows back
 * with quotes only where a field needs them. Each finished field moves into the current row and
 * each finished row into the result, leaving an empty one to fill next.
 */
#include "CSVCodec.h"

namespace CSVCodec {

QList<QStringList> parse(const QString& text, QChar delimiter)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'"') {
                field.append(c);
            } else if (i + 1 < size && text[i + 1] == u'"') {
                field.append(u'"');
                ++i;
            } else {
                inQuotes = false;
            }
            // Inside quotes, delimiters and line breaks are plain characters and must not reach
            // the tests below.
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
        } else if (c == delimiter) {
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n' || c == u'\r') {
            // Skipping the LF of a CR LF pair keeps it from ending a second, empty row.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else {
            field.append(c);
        }
    }
    // A closing line break adds no row, but text ending in a delimiter still gets its last empty
    // field.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QString encode(const QList<QStringList>& rows, QChar delimiter)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& field : row) {
            const bool quoted = field.contains(delimiter) || field.contains(u'"') || field.contains(u'\n')
                || field.contains(u'\r');
            // The field is copied because replace() works in place: a"b becomes "a""b".
            if (quoted)
                fields.append(u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"');
            else
                fields.append(field);
        }
        lines.append(fields.join(delimiter));
    }
    return lines.join(u'\n');
}

} // namespace CSVCodec
