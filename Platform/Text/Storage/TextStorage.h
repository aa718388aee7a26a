#pragma once

#include "LineIndex.h"
#include "TextChange.h"
#include "TextRange.h"

#include <Platform/Foundation/Result.h>

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace Platform {

// The text of one document, shared by every view that shows it (hold it by
// std::shared_ptr). Line ends inside are LF only: CR LF and lone CR are turned
// into LF on the way in. One edit primitive, `replace`; `setText` is the bulk
// form. Every change is announced after it happened through `textChanged`,
// which carries the edited range, the inserted length and the lines touched.
//
// Keep no copy of text() across an edit: a shared copy makes the next edit
// copy the whole buffer. Take substrings or views instead.
class TextStorage : public QObject {
    Q_OBJECT

public:
    explicit TextStorage(QObject* parent = nullptr);
    explicit TextStorage(QString text, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    QChar characterAt(qsizetype offset) const { return m_text.at(offset); }
    QStringView view(TextRange range) const;
    QString substring(TextRange range) const;

    // Replaces `range` with `replacement`. A range outside the text is an error
    // and changes nothing. Returns the change that was made (insertedLength may
    // be shorter than the replacement when it held CR LF pairs).
    Result<TextChange> replace(TextRange range, const QString& replacement);
    // Replaces the whole text in one pass.
    void setText(QString text);

    // Lines, 0-based. A line's range includes its LF; its content range does not.
    qsizetype lineCount() const { return m_lines.lineCount(); }
    qsizetype lineStart(qsizetype line) const { return m_lines.lineStart(line); }
    qsizetype lineContentEnd(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const;
    TextRange lineRange(qsizetype line) const { return TextRange::fromBounds(lineStart(line), lineEnd(line)); }
    TextRange lineContentRange(qsizetype line) const
    {
        return TextRange::fromBounds(lineStart(line), lineContentEnd(line));
    }
    qsizetype lineForOffset(qsizetype offset) const { return m_lines.lineForOffset(offset); }
    // The whole lines that `range` touches, with the LF that ends the last one.
    TextRange lineRangeForRange(TextRange range) const;

    // Views register here; the id removes the observer again.
    using LayoutObserver = std::function<void(const TextChange&)>;
    int addLayoutObserver(LayoutObserver observer);
    void removeLayoutObserver(int id);

    // Grows by one with every change; a cheap staleness check for background work.
    quint64 revision() const { return m_revision; }

    // LF-only form of a text, the form every text takes inside.
    static QString normalizedLineEnds(QString text);

Q_SIGNALS:
    void textChanged(const Platform::TextChange& change);

private:
    void announce(const TextChange& change);

    QString m_text;
    std::vector<std::pair<int, LayoutObserver>> m_observers;
    int m_nextObserverId = 1;
    LineIndex m_lines;
    quint64 m_revision = 0;
};

} // namespace Platform
