#pragma once

#include "MovingPosition.h"
#include "TextChange.h"
#include "TextRange.h"
#include "TextSnapshot.h"

#include <Platform/Foundation/Result.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Platform {

// The text of one document, shared by every view that shows it (hold it by
// std::shared_ptr). Line ends inside are LF only: CR LF and lone CR are turned
// into LF on the way in. One edit primitive, `replace`; `setText` is the bulk
// form.
//
// The text lives in a balanced tree of chunks (TextRope): an edit costs
// O(log n) wherever it happens, and snapshot() hands a background reader the
// current text in O(1) without making the next edit copy anything. Read through
// lines, substrings, characterAt or forEachChunk; text() builds one contiguous
// copy and is only for callers that really need the whole text at once.
//
// Every edit first moves the registered MovingPositions, then tells the layout
// observers (the views' caches, which must follow each edit), then announces
// itself through `textChanged`. Between beginEditing() and the matching
// endEditing() the edits still move positions and reach the observers one by
// one, but `textChanged` fires once at the end with one change that covers them
// all, so that N carets make one announcement.
class TextStorage : public QObject {
    Q_OBJECT

public:
    explicit TextStorage(QObject* parent = nullptr);
    explicit TextStorage(QString text, QObject* parent = nullptr);
    ~TextStorage() override;

    // A contiguous copy of the whole text, built on demand and kept until the
    // next edit (which empties it). O(n) the first time after an edit.
    const QString& text() const;
    qsizetype length() const { return m_current.length(); }
    bool isEmpty() const { return m_current.isEmpty(); }
    QChar characterAt(qsizetype offset) const { return m_current.characterAt(offset); }
    QString substring(TextRange range) const { return m_current.substring(range); }
    // Calls `visit(QStringView piece)` for the pieces of `range` in order until
    // it returns false. The pieces are valid until the next edit.
    template<typename Visitor>
    void forEachChunk(TextRange range, Visitor&& visit) const
    {
        m_current.forEachChunk(range, std::forward<Visitor>(visit));
    }
    // For scans character by character; valid until the next edit.
    TextRope::CharacterReader characterReader() const { return TextRope::CharacterReader(m_current.rope()); }
    // The text as it is now, for a reader on any thread. O(1).
    TextSnapshot snapshot() const { return m_current; }

    // Replaces `range` with `replacement`. A range outside the text is an error
    // and changes nothing. Returns the change that was made (insertedLength may
    // be shorter than the replacement when it held CR LF pairs).
    Result<TextChange> replace(TextRange range, const QString& replacement);
    // Replaces the whole text in one pass.
    void setText(QString text);
    // The same with a text already built, whose line ends must be LF only (a
    // reader that normalised them while building it); O(1).
    void setText(TextRope text);

    // ---- edit transactions (nest; only the outermost end announces)
    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editingLevel > 0; }
    // beginEditing() for the lifetime of the object.
    class Transaction {
    public:
        explicit Transaction(TextStorage& storage)
            : m_storage(storage)
        {
            m_storage.beginEditing();
        }
        ~Transaction() { m_storage.endEditing(); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        TextStorage& m_storage;
    };

    // Lines, 0-based. A line's range includes its LF; its content range does not.
    qsizetype lineCount() const { return m_current.lineCount(); }
    qsizetype lineStart(qsizetype line) const { return m_current.lineStart(line); }
    qsizetype lineContentEnd(qsizetype line) const { return m_current.lineContentEnd(line); }
    qsizetype lineEnd(qsizetype line) const { return m_current.lineEnd(line); }
    TextRange lineRange(qsizetype line) const { return m_current.lineRange(line); }
    TextRange lineContentRange(qsizetype line) const { return m_current.lineContentRange(line); }
    qsizetype lineForOffset(qsizetype offset) const { return m_current.lineForOffset(offset); }
    // The whole lines that `range` touches, with the LF that ends the last one.
    TextRange lineRangeForRange(TextRange range) const { return m_current.lineRangeForRange(range); }

    // Views register here; the id removes the observer again.
    using LayoutObserver = std::function<void(const TextChange&)>;
    int addLayoutObserver(LayoutObserver observer);
    void removeLayoutObserver(int id);

    // Grows by one with every change; a cheap staleness check for background work.
    quint64 revision() const { return m_current.revision(); }
    qsizetype movingPositionCountForTesting() const { return qsizetype(m_positions.size()); }
    // Whether text()'s copy is being kept.
    bool holdsFlatCopyForTesting() const { return m_flatCopyValid; }

    // LF-only form of a text, the form every text takes inside.
    static QString normalizedLineEnds(QString text);

Q_SIGNALS:
    void textChanged(const Platform::TextChange& change);

private:
    friend class MovingPosition;
    void registerPosition(MovingPosition* position);
    void unregisterPosition(MovingPosition* position);
    // Installs `rope` as the text after `change` and tells everyone.
    void commit(TextRope rope, const TextChange& change);
    void accumulate(const TextChange& change);
    void announce(const TextChange& change);

    TextSnapshot m_current;
    // text()'s copy; emptied, never destroyed, by an edit.
    mutable QString m_flatCopy;
    mutable bool m_flatCopyValid = false;
    std::vector<std::pair<int, LayoutObserver>> m_observers;
    int m_nextObserverId = 1;
    std::vector<MovingPosition*> m_positions;

    int m_editingLevel = 0;
    // The span the open transaction touched: [start, end) in the current text,
    // standing for `removedLength` units and `removedLineBreaks` LFs before it.
    std::optional<TextChange> m_pending;
    qsizetype m_pendingEnd = 0;
};

} // namespace Platform
