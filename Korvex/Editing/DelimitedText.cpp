#include "DelimitedText.h"

#include "DelimitedTable.h"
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

bool isNumberLike(const QString& field)
{
    static const QRegularExpression number(QStringLiteral(
        "\\A[-+]?[$\u20AC\u00A3\u00A5]?(?:\\d[\\d,]*(?:\\.\\d*)?|\\.\\d+)(?:[eE][-+]?\\d+)?%?\\z"));
    static const QRegularExpression date(QStringLiteral("\\A\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}\\z"));
    const QString trimmed = field.trimmed();
    return number.match(trimmed).hasMatch() || date.match(trimmed).hasMatch();
}

} // namespace

bool DelimitedText::looksLikeHeader(const QList<QStringList>& table)
{
    if (table.size() < 2 || table.front().isEmpty())
        return false;
    const QStringList& first = table.front();
    for (const QString& field : first) {
        if (field.trimmed().isEmpty() || isNumberLike(field))
            return false;
    }
    int votes = 0;
    for (qsizetype column = 0; column < first.size(); ++column) {
        bool allNumbers = true;
        bool oneLength = true;
        qsizetype length = -1;
        qsizetype seen = 0;
        for (qsizetype row = 1; row < table.size(); ++row) {
            if (column >= table[row].size() || table[row][column].trimmed().isEmpty())
                continue;
            const QString& field = table[row][column];
            ++seen;
            allNumbers = allNumbers && isNumberLike(field);
            if (length >= 0 && field.size() != length)
                oneLength = false;
            length = field.size();
        }
        if (seen == 0)
            continue;
        if (allNumbers)
            ++votes;
        else if (oneLength)
            votes += first[column].size() != length ? 1 : -1;
    }
    return votes > 0;
}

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
    // Read in place: the block may be tens of megabytes.
    const bool trailingNewline = block.endsWith(u'\n');
    const QStringView text = QStringView(block).chopped(trailingNewline ? 1 : 0);
    const std::optional<DelimitedTable> table = DelimitedTable::read(text, delimiter);
    if (!table)
        return std::nullopt;
    return table->aligned(trailingNewline);
}

std::optional<QString> DelimitedText::sortedByColumn(const QString& block, QChar delimiter, qint64 column)
{
    const std::optional<QList<QStringList>> table = rows(block, delimiter);
    if (!table || column < 1)
        return std::nullopt;
    const qsizetype firstSorted = looksLikeHeader(*table) ? 1 : 0;
    std::vector<QStringView> fields;
    fields.reserve(std::size_t(table->size()));
    for (qsizetype i = firstSorted; i < table->size(); ++i) {
        const QStringList& row = (*table)[i];
        fields.push_back(column <= row.size() ? QStringView(row[qsizetype(column - 1)]) : QStringView());
    }
    const std::vector<qsizetype> order = NaturalOrder::stableOrder(fields);
    QList<QStringList> sorted;
    sorted.reserve(table->size());
    if (firstSorted)
        sorted.append(table->front());
    for (qsizetype index : order)
        sorted.append((*table)[firstSorted + index]);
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
