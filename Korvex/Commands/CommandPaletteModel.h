#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// The rows of the command palette, the query that filters them, the highlighted
// row and the slice of rows drawn: everything the palette window shows, without
// the window. Rows are filtered by case-insensitive containment of the query in
// their title or detail; rows whose title equals the query come first, then
// those whose title starts with it, then the rest, each group in row order
// (no fuzzy matching or scoring); at most maxRows rows are
// drawn, the highlighted one kept 9 rows below the first drawn except near the
// ends of the list. Each drawn row links to "korvex://command/<index>".
class CommandPaletteModel {
public:
    struct Entry {
        QString title;
        QString detail;  // a shortcut, or a symbol's kind and place; may be empty
        std::function<void()> action;
    };

    static constexpr int maxRows = 18;

    // New rows: the query and the highlight start over.
    void setEntries(std::vector<Entry> entries);
    // Rows that arrive later (project symbols): the query applies to them too and
    // the highlight stays on the row it was on.
    void appendEntries(std::vector<Entry> entries);
    // A new search text: the highlight goes back to the first matching row.
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }

    const std::vector<Entry>& entries() const { return m_entries; }
    // The rows passing the query: exact titles, then title prefixes, then the rest.
    int filteredCount() const { return int(m_filtered.size()); }
    const Entry& filtered(int index) const { return m_entries[size_t(m_filtered[size_t(index)])]; }

    // Index into the filtered rows; 0 when there are none.
    int selectedIndex() const { return m_selectedIndex; }
    void select(int index);
    void moveUp();
    void moveDown();
    // The highlighted row's action, none when no row passes the query.
    std::function<void()> selectedAction() const;

    // The first row drawn and one past the last.
    int windowStart() const;
    int windowEnd() const;
    // A drawn row: two spaces, the title, four spaces and the detail when there is
    // one, a line feed.
    static QString rowText(const Entry& entry);
    static QUrl link(int index);
    // The filtered row a link names: host "command" (any scheme), a path of one
    // decimal integer between slashes, within the filtered rows; none otherwise.
    std::optional<int> rowForLink(const QUrl& link) const;

private:
    void filter();

    std::vector<Entry> m_entries;
    std::vector<int> m_filtered;
    QString m_query;
    int m_selectedIndex = 0;
};
