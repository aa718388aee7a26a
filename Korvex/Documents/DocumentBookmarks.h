#pragma once

#include <Platform/Text/Storage/MovingPosition.h>

#include <QList>

#include <optional>

#include <vector>

namespace Platform {
class TextStorage;
}

// The bookmarked lines of one document. Each bookmark is a position the text
// storage moves with every edit, at the start of its line: lines added or
// removed above it move it with its text, text typed into its line keeps it
// there, and removing its line leaves it on the line that takes the place. Line numbers are 1-based. A line past the end of the text (restored
// from a session against a shorter file) stays a plain number that paints
// nothing and follows no edit. Main thread, like the storage.
class DocumentBookmarks {
public:
    explicit DocumentBookmarks(Platform::TextStorage& storage);
    DocumentBookmarks(const DocumentBookmarks&) = delete;
    DocumentBookmarks& operator=(const DocumentBookmarks&) = delete;

    // The bookmarked lines in ascending order, each once.
    QList<qint64> lines() const;
    bool isEmpty() const { return m_marks.empty() && m_beyondText.isEmpty(); }
    bool contains(qint64 line) const;
    // Adds the bookmark of `line`, or removes it when there is one.
    void toggle(qint64 line);
    void clear();
    // Replaces every bookmark (a restored session); lines below 1 are dropped.
    void setLines(const QList<qint64>& lines);

    // The nearest bookmarked line after (or before) `line`, wrapping around to
    // the first (or last); a bookmark on `line` itself only when it is the only
    // one. None without bookmarks.
    std::optional<qint64> next(qint64 line) const;
    std::optional<qint64> previous(qint64 line) const;

private:
    qint64 lineOf(const Platform::MovingPosition& mark) const;
    void add(qint64 line);

    Platform::TextStorage& m_storage;
    std::vector<Platform::MovingPosition> m_marks;
    QList<qint64> m_beyondText;
};
