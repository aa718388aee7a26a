#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// A delimited block read in place: its rows as spans of the text, its fields
// read from those spans on demand, never copied one string per field. It reads
// exactly what CSVCodec::parse reads (LF, CR and CR LF end a row; a quoted field
// runs to its closing quote with quotes doubled inside; an unclosed quote takes
// the rest of the text) and accepts only text whose quotes the codec writes back:
// a quote that does not open a field, or a closing quote followed by anything
// but a delimiter or a line end, makes `read` return none.
// The text must outlive the table. Any thread.
class DelimitedTable {
public:
    // One field of a row, as the codec would hand it out.
    struct Field {
        // The field's characters in the text: inside the quotes of a quoted
        // field, doubled quotes still doubled.
        QStringView source;
        // UTF-16 units of the unquoted text (a doubled quote counts once).
        qsizetype width = 0;
        // The quotes inside the unquoted text.
        qsizetype quotes = 0;
        // Whether CSVCodec::encode quotes it: it holds the delimiter, a quote,
        // LF or CR.
        bool needsQuotes = false;
    };

    // `text` is the block without its final LF.
    static std::optional<DelimitedTable> read(QStringView text, QChar delimiter);

    qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    QChar delimiter() const { return m_delimiter; }
    // Calls `field(column, Field)` for each field of row `row`, in order.
    template <typename Visitor>
    void forEachField(qsizetype row, Visitor&& field) const;

    // Every field padded to its column's width (the largest width of that column,
    // the last column included), missing fields added as padded empty ones, rows
    // written as CSVCodec::encode writes them and joined with LF; then one LF
    // when `trailingNewline`. None for a table of no rows or of one column.
    std::optional<QString> aligned(bool trailingNewline) const;

private:
    DelimitedTable(QStringView text, QChar delimiter) : m_text(text), m_delimiter(delimiter) {}

    struct RowSpan {
        qsizetype begin = 0;
        qsizetype end = 0; // at the row's line end, or the end of the text
    };

    QStringView m_text;
    QChar m_delimiter;
    std::vector<RowSpan> m_rows;
};

template <typename Visitor>
void DelimitedTable::forEachField(qsizetype row, Visitor&& visit) const
{
    const RowSpan span = m_rows[std::size_t(row)];
    const QChar* text = m_text.data();
    const char16_t delimiter = m_delimiter.unicode();
    qsizetype at = span.begin;
    for (qsizetype column = 0;; ++column) {
        Field field;
        if (at < span.end && text[at] == u'"') {
            // Quoted: up to the closing quote; `read` saw that one follows
            // unless the quote was never closed.
            qsizetype end = at + 1;
            while (end < span.end) {
                const char16_t c = text[end].unicode();
                if (c == u'"') {
                    if (end + 1 < span.end && text[end + 1] == u'"') {
                        ++field.quotes;
                        end += 2;
                        continue;
                    }
                    break;
                }
                field.needsQuotes = field.needsQuotes || c == delimiter || c == u'\n' || c == u'\r';
                ++end;
            }
            field.source = m_text.sliced(at + 1, end - at - 1);
            field.width = field.source.size() - field.quotes;
            field.needsQuotes = field.needsQuotes || field.quotes > 0;
            at = std::min(end + 1, span.end);
        } else {
            qsizetype end = at;
            while (end < span.end && text[end].unicode() != delimiter)
                ++end;
            field.source = m_text.sliced(at, end - at);
            field.width = field.source.size();
            at = end;
        }
        visit(column, field);
        if (at >= span.end)
            return;
        ++at; // the delimiter
    }
}
