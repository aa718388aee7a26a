/*
 * Presents the groups as a two-level tree without node objects: an index's internal id alone tells
 * a file row from a match row and names the match row's group. index() writes that id, parent()
 * and groupAt() decode it, and data() builds the row texts from what they find. Changes to the
 * list go through appendGroups(), setGroups() and clear(), which wrap them in the notifications
 * that attached views depend on.
 */
#include "FindInFilesResultsModel.h"

#include <Korvex/Appearance/Localization.h>

#include <QPoint>

namespace {

// A match row's internal id is its group's row + 1; a file row's is 0.
constexpr quintptr groupRowId = 0;

const QString& runGap()
{
    static const QString gap = QStringLiteral("   ");
    return gap;
}

} // namespace

FindInFilesResultsModel::FindInFilesResultsModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void FindInFilesResultsModel::appendGroups(const Groups& groups)
{
    // An empty insertion has no valid row range to announce, so it must leave before
    // beginInsertRows().
    if (groups.empty())
        return;
    const int first = int(m_groups.size());
    // The last row is inclusive: with 3 groups shown and 2 added, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + int(groups.size()) - 1);
    m_groups.insert(m_groups.end(), groups.begin(), groups.end());
    endInsertRows();
}

int FindInFilesResultsModel::setGroups(const Groups& groups)
{
    // The size test must come first, since std::equal reads as many elements from the new list as
    // are shown. Shared pointers compare by address, so an equal group in another object counts as
    // different and causes a reset.
    const bool extends = groups.size() >= m_groups.size()
                         && std::equal(m_groups.begin(), m_groups.end(), groups.begin());
    if (!extends) {
        beginResetModel();
        m_groups = groups;
        endResetModel();
        return 0;
    }
    const int kept = int(m_groups.size());
    // With 3 groups shown and 5 given, the last 2 are appended and 3 is returned.
    appendGroups(Groups(groups.begin() + kept, groups.end()));
    return kept;
}

void FindInFilesResultsModel::clear()
{
    if (m_groups.empty())
        return;
    beginResetModel();
    m_groups.clear();
    endResetModel();
}

QString FindInFilesResultsModel::groupText(const FindInFilesGroup& group)
{
    return group.relativePath + runGap() + u'(' + QString::number(group.matches.size()) + u')';
}

QString FindInFilesResultsModel::matchPrefix(const FindInFilesMatch& match)
{
    return QString::number(match.line) + u':' + QString::number(match.column) + runGap();
}

std::optional<std::pair<qsizetype, qsizetype>> FindInFilesResultsModel::highlight(const FindInFilesMatch& match)
{
    const Platform::TextRange range = match.matchRangeInLine;
    if (range.length <= 0 || range.location < 0 || range.location + range.length > match.lineText.size())
        return std::nullopt;
    return std::pair{matchPrefix(match).size() + range.location, range.length};
}

std::shared_ptr<FindInFilesGroup> FindInFilesResultsModel::groupAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // A file row is its own position in the list, while a match row carries its group's row + 1.
    // Id 5 therefore leads to group 4, whatever the match's own row is.
    const auto row = index.internalId() == groupRowId ? std::size_t(index.row()) : std::size_t(index.internalId() - 1);
    return row < m_groups.size() ? m_groups[row] : nullptr;
}

const FindInFilesMatch* FindInFilesResultsModel::matchAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == groupRowId)
        return nullptr;
    const auto group = groupAt(index);
    if (!group || std::size_t(index.row()) >= group->matches.size())
        return nullptr;
    // The pointer leads into the group's own matches and is not owned by the caller, so it must
    // not be kept after the group goes or its matches change.
    return &group->matches[std::size_t(index.row())];
}

QModelIndex FindInFilesResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return std::size_t(row) < m_groups.size() ? createIndex(row, 0, groupRowId) : QModelIndex();
    // Match rows are leaves, so nothing can be placed below them.
    if (parent.internalId() != groupRowId)
        return {};
    const auto group = groupAt(parent);
    if (!group || std::size_t(row) >= group->matches.size())
        return {};
    // Adding 1 keeps the first group's match rows apart from file rows, whose id is 0.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex FindInFilesResultsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == groupRowId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, groupRowId);
}

int FindInFilesResultsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != groupRowId)
        return 0;
    const auto group = groupAt(parent);
    return group ? int(group->matches.size()) : 0;
}

int FindInFilesResultsModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FindInFilesResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == isGroupRole)
        return index.internalId() == groupRowId;
    if (index.internalId() == groupRowId) {
        const auto group = groupAt(index);
        if (!group)
            return {};
        switch (role) {
        case Qt::DisplayRole: return groupText(*group);
        // The gap is not counted here, so it falls into the second run; for match rows below, the
        // prefix length includes it.
        case firstRunLengthRole: return int(group->relativePath.size());
        default: return {};
        }
    }
    const FindInFilesMatch* match = matchAt(index);
    if (!match)
        return {};
    switch (role) {
    case Qt::DisplayRole: return matchPrefix(*match) + match->lineText;
    case firstRunLengthRole: return int(matchPrefix(*match).size());
    case highlightRole:
        if (const auto marked = highlight(*match))
            return QPoint(int(marked->first), int(marked->second));
        // The invalid value tells the delegate to draw the line without a mark.
        return {};
    default: return {};
    }
}

QVariant FindInFilesResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return Localization::string(QStringLiteral("結果"));
}
