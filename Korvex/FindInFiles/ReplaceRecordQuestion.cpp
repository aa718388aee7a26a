/*
 * Builds a folder phrase and a file list for a question put to the user. Both lean on
 * ReplaceRecordFilesModel, the phrase for shortening paths and the list for its rows.
 */
#include "ReplaceRecordQuestion.h"

#include "ReplaceRecordFilesModel.h"

#include <Korvex/Appearance/Localization.h>

#include <QListView>

namespace ReplaceRecordQuestion {

QString foldersText(const QStringList& roots)
{
    constexpr qsizetype shown = 10;
    QStringList quoted;
    for (const QString& root : roots.mid(0, shown))
        quoted.append(QStringLiteral("「") + ReplaceRecordFilesModel::boundedPath(root, 200) + QStringLiteral("」"));
    QString text = quoted.join(QStringLiteral("、"));
    // With 12 roots, ten are quoted and the tail reports 2; with exactly ten there is no tail.
    if (roots.size() > shown)
        text += Localization::format(QStringLiteral("、及其他 %d 個資料夾"), {roots.size() - shown});
    return text;
}

QListView* makeFileList(std::shared_ptr<const ReplaceJournalRecord> record)
{
    auto* list = new QListView;
    // The list is passed as the model's parent, because setModel does not take ownership of a
    // model.
    auto* model = new ReplaceRecordFilesModel(std::move(record), list);
    list->setModel(model);
    // Every row one line of the same height: the view lays out only what it shows.
    list->setUniformItemSizes(true);
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumSize(520, 160);
    list->setObjectName(QStringLiteral("replace-record-files"));
    return list;
}

} // namespace ReplaceRecordQuestion
