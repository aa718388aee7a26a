#pragma once

#include <Korvex/Search/FindInFilesOutcome.h>

#include <QAbstractItemModel>

#include <memory>
#include <optional>
#include <vector>

// The two-level list of a find-in-files window: one row per file with matches
// (its relative path and the match count), under it one row per match (its line,
// column and line text). The groups are the engine's objects, held by reference;
// the list grows while a search runs and is replaced when it ends, keeping what
// was already shown when the new list starts with it.
//
// Each row's text is two runs: the first (the path, or "line:col") and the rest;
// views draw them in two styles and mark the match inside a match row's text.
// Widget-free; main thread only.
class FindInFilesResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Groups = std::vector<std::shared_ptr<FindInFilesGroup>>;

    enum Role {
        // int: the length of the row text's first run.
        firstRunLengthRole = Qt::UserRole + 1,
        // QPoint(start, length) of the match inside the row text; none for file
        // rows and for a match whose range is empty or leaves the line.
        highlightRole,
        // bool: whether the row is a file row.
        isGroupRole,
    };

    explicit FindInFilesResultsModel(QObject* parent = nullptr);

    const Groups& groups() const { return m_groups; }
    // Adds groups after the present ones.
    void appendGroups(const Groups& groups);
    // Shows exactly `groups`: when they begin with the groups shown (the same
    // objects), only the rest is added, so selection and expansion survive.
    // Answers how many of the rows shown before were kept.
    int setGroups(const Groups& groups);
    void clear();

    // The row texts: "path   (n)" and "line:column   text".
    static QString groupText(const FindInFilesGroup& group);
    static QString matchPrefix(const FindInFilesMatch& match);
    // Where the match lies in matchPrefix + lineText; none when nothing is marked.
    static std::optional<std::pair<qsizetype, qsizetype>> highlight(const FindInFilesMatch& match);

    // The group of a file row or of a match row's parent; null for anything else.
    std::shared_ptr<FindInFilesGroup> groupAt(const QModelIndex& index) const;
    // The match of a match row; null for a file row.
    const FindInFilesMatch* matchAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Groups m_groups;
};
