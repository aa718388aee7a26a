#pragma once

#include <Korvex/Search/ReplaceJournalRecord.h>

#include <QAbstractListModel>
#include <QString>

#include <memory>

// The files a replace record names, one row each, for the questions that list
// them before anything is written back. Rows are read from the record when they
// are shown, so 250,000 entries cost no more than the record itself; a row's text
// is bounded, so a path of megabytes (a damaged or hostile record) shows its two
// ends and costs no more to draw than any other. Widget-free.
class ReplaceRecordFilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The longest text of a row, in UTF-16 units.
    static constexpr qsizetype maximumRowText = 400;

    explicit ReplaceRecordFilesModel(std::shared_ptr<const ReplaceJournalRecord> record, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and tool tip: the file's path, bounded.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A path as the questions show it: native separators; beyond `limit` its
    // middle is left out (an ellipsis in its place).
    static QString boundedPath(const QString& path, qsizetype limit = maximumRowText);

private:
    std::shared_ptr<const ReplaceJournalRecord> m_record;
};
