#include "DelimitedText.h"

#include "NaturalOrder.h"

#include <Korvex/Documents/CSVCodec.h>

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// The block without its final LF, and whether it had one.
std::pair<QString, bool> splitFinalLineFeed(const QString& block)
{
    if (block.endsWith(u'\n'))
        return {block.chopped(1), true};
    return {block, false};
}

QString written(const QList<QStringList>& rows, QChar delimiter, bool trailingNewline)
{
    QString text = CSVCodec::encode(rows, delimiter);
    if (trailingNewline)
        text.append(u'\n');
    return text;
}

// Whether every quote of the text opens a field, closes it or is doubled
// inside a quoted field: the only quotes the codec writes back.
bool quotesRoundTrip(const QString& text, QChar delimiter)
{
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            if (!fieldStart)
                return false;
            // A quoted field: up to its closing quote, doubled quotes inside.
            ++i;
            for (;; ++i) {
                if (i >= text.size())
                    return true; // unclosed: the codec keeps the rest as the field
                if (text[i] == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            // After the closing quote only a delimiter or a line end may follow.
            if (i + 1 < text.size() && text[i + 1] != delimiter && text[i + 1] != u'\n' && text[i + 1] != u'\r')
                return false;
            fieldStart = false;
            continue;
        }
        fieldStart = c == delimiter || c == u'\n' || c == u'\r';
    }
    return true;
}

} // namespace

QChar DelimitedText::delimiterFor(const QString& fileExtension, const QString& block)
{
    const QString extension = fileExtension.toLower();
    if (extension == u"tsv")
        return u'\t';
    if (extension == u"csv")
        return u',';
    const qsizetype lineEnd = block.indexOf(u'\n');
    const QStringView firstLine = QStringView(block).first(lineEnd < 0 ? block.size() : lineEnd);
    return firstLine.contains(u'\t') ? QChar(u'\t') : QChar(u',');
}

std::optional<QList<QStringList>> DelimitedText::rows(const QString& block, QChar delimiter)
{
    const QString text = splitFinalLineFeed(block).first;
    if (!quotesRoundTrip(text, delimiter))
        return std::nullopt;
    return CSVCodec::parse(text, delimiter);
}

std::optional<QString> DelimitedText::aligned(const QString& block, QChar delimiter)
{
    std::optional<QList<QStringList>> table = rows(block, delimiter);
    if (!table)
        return std::nullopt;
    qsizetype columns = 0;
    for (const QStringList& row : std::as_const(*table))
        columns = std::max(columns, row.size());
    if (table->isEmpty() || columns <= 1)
        return std::nullopt;
    std::vector<qsizetype> widths(std::size_t(columns), 0);
    for (const QStringList& row : std::as_const(*table)) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
    }
    for (QStringList& row : *table) {
        while (row.size() < columns)
            row.append(QString());
        for (qsizetype i = 0; i < columns; ++i)
            row[i] = row[i].leftJustified(widths[std::size_t(i)], u' ');
    }
    return written(*table, delimiter, splitFinalLineFeed(block).second);
}

std::optional<QString> DelimitedText::sortedByColumn(const QString& block, QChar delimiter, qint64 column)
{
    const std::optional<QList<QStringList>> table = rows(block, delimiter);
    if (!table || column < 1)
        return std::nullopt;
    std::vector<QStringView> fields;
    fields.reserve(std::size_t(table->size()));
    for (const QStringList& row : *table)
        fields.push_back(column <= row.size() ? QStringView(row[qsizetype(column - 1)]) : QStringView());
    const std::vector<qsizetype> order = NaturalOrder::stableOrder(fields);
    QList<QStringList> sorted;
    sorted.reserve(table->size());
    for (qsizetype index : order)
        sorted.append((*table)[index]);
    return written(sorted, delimiter, splitFinalLineFeed(block).second);
}

std::optional<QString> DelimitedText::filtered(const QString& block, QChar delimiter, const QString& text)
{
    const std::optional<QList<QStringList>> table = rows(block, delimiter);
    if (!table || table->size() < 2 || text.isEmpty())
        return std::nullopt;
    QList<QStringList> kept{table->front()};
    for (qsizetype i = 1; i < table->size(); ++i) {
        const QStringList& row = (*table)[i];
        if (std::any_of(row.begin(), row.end(), [&](const QString& field) { return field.contains(text, Qt::CaseInsensitive); }))
            kept.append(row);
    }
    return written(kept, delimiter, splitFinalLineFeed(block).second);
}

std::optional<qint64> DelimitedText::columnNumber(const QString& answer)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(answer).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = answer.toLongLong(&ok);
    if (!ok) // more digits than fit: beyond every row all the same
        return answer.startsWith(u'-') ? std::nullopt : std::optional<qint64>(std::numeric_limits<qint64>::max());
    if (value < 1)
        return std::nullopt;
    return value;
}
