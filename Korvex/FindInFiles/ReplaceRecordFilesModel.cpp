/*
 * Reads the shared record one entry at a time as rows are asked for, shortening each path on the
 * way out.
 */
#include "ReplaceRecordFilesModel.h"

#include <QDir>

#include <limits>

ReplaceRecordFilesModel::ReplaceRecordFilesModel(std::shared_ptr<const ReplaceJournalRecord> record, QObject* parent)
    : QAbstractListModel(parent), m_record(std::move(record))
{
}

int ReplaceRecordFilesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_record)
        return 0;
    // A record is bounded in bytes, hence in entries, far below this.
    return int(std::min<std::size_t>(m_record->entries.size(), std::size_t(std::numeric_limits<int>::max())));
}

QVariant ReplaceRecordFilesModel::data(const QModelIndex& index, int role) const
{
    // Without a record rowCount() is 0, so this test also guards the access below.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return boundedPath(m_record->entries[std::size_t(index.row())].original);
}

QString ReplaceRecordFilesModel::boundedPath(const QString& path, qsizetype limit)
{
    if (path.size() <= limit)
        return QDir::toNativeSeparators(path);
    // One unit is reserved for the ellipsis: a limit of 400 keeps 199 units from the start and 200
    // from the end.
    const qsizetype keep = std::max<qsizetype>(0, limit - 1);
    const qsizetype head = keep / 2;
    return QDir::toNativeSeparators(path.left(head) + QChar(0x2026) + path.right(keep - head));
}
