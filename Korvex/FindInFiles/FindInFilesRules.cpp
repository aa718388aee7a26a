/*
 * Decides where a run works and on which open documents, then words its outcome. searchRoot() and
 * replaceRoot() both try folderURL() first and can fall back to the folder of an open document,
 * and buffersForRun() filters the documents by the root they chose. searchSummary() and
 * replaceReport() only read a finished result. The functions keep no state of a run, so each
 * answer depends on the arguments and, for folders, on the disk.
 */
#include "FindInFilesRules.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/FindInFilesEngine.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString& noteSeparator()
{
    static const QString separator = QStringLiteral("   \u00B7   ");
    return separator;
}

std::optional<QUrl> openDocumentFolder(const QHash<QUrl, QString>& buffers)
{
    if (buffers.isEmpty())
        return std::nullopt;
    QList<QUrl> keys = buffers.keys();
    // A hash has no dependable order, so taking its first key could change the folder between
    // runs. With /b/x.txt and /a/z.txt open, the answer is /a.
    const auto first = std::min_element(keys.begin(), keys.end(), [](const QUrl& a, const QUrl& b) {
        return a.toLocalFile() < b.toLocalFile();
    });
    return QUrl::fromLocalFile(QFileInfo(first->toLocalFile()).absolutePath());
}

} // namespace

std::optional<QUrl> FindInFilesRules::folderURL(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QFileInfo info(text);
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    return FindInFilesEngine::standardizedFileURL(QUrl::fromLocalFile(info.absoluteFilePath()));
}

std::expected<QUrl, FindInFilesRules::RootProblem>
FindInFilesRules::searchRoot(const QString& folderText, bool openTabsOnly, const QHash<QUrl, QString>& buffers)
{
    // Tested before the folder, so open-tabs mode without documents is a problem even when the
    // folder text is valid.
    if (openTabsOnly && buffers.isEmpty())
        return std::unexpected(RootProblem::noOpenTabs);
    if (const auto folder = folderURL(folderText))
        return *folder;
    if (openTabsOnly)
        return *openDocumentFolder(buffers);
    return std::unexpected(RootProblem::noFolder);
}

// Takes no mode, so an open document's folder can stand in whenever the text names no folder.
std::optional<QUrl> FindInFilesRules::replaceRoot(const QString& folderText, const QHash<QUrl, QString>& buffers)
{
    if (const auto folder = folderURL(folderText))
        return folder;
    return openDocumentFolder(buffers);
}

QHash<QUrl, QString> FindInFilesRules::buffersForRun(const QUrl& root, bool openTabsOnly,
                                                     const QHash<QUrl, QString>& buffers)
{
    if (openTabsOnly)
        return buffers;
    QHash<QUrl, QString> inside;
    for (auto it = buffers.begin(); it != buffers.end(); ++it) {
        // relativePath keeps the whole path of a file outside the root.
        const QString relative = FindInFilesEngine::relativePath(it.key(), root);
        if (!relative.isEmpty() && !relative.startsWith(u'/'))
            inside.insert(it.key(), it.value());
    }
    return inside;
}

QString FindInFilesRules::searchSummary(const FindInFilesOutcome& outcome)
{
    QString summary = Localization::format(QStringLiteral("%d 個檔案，%d 筆結果"),
                                           {qsizetype(outcome.groups.size()), outcome.matchCount()});
    if (outcome.truncated)
        summary += noteSeparator() + Localization::string(QStringLiteral("結果已達上限，可能不完整"));
    if (outcome.skippedLargeFiles > 0)
        summary += noteSeparator() + Localization::format(QStringLiteral("略過 %d 個大檔"), {outcome.skippedLargeFiles});
    return summary;
}

QStringList FindInFilesRules::replaceReport(const FindInFilesReplaceResult& result, qsizetype unappliedDocuments)
{
    QStringList lines;
    // A cancelled run shows no counts, but the notes below are still added where they apply.
    lines.append(result.cancelled ? Localization::string(QStringLiteral("已取消"))
                                  : Localization::format(QStringLiteral("已修改 %d 個檔案，共 %d 處。"),
                                                         {result.changedFiles, result.replacements}));
    if (unappliedDocuments > 0)
        lines.append(Localization::format(QStringLiteral("有 %d 個分頁在取代期間關閉，未套用取代。"),
                                          {unappliedDocuments}));
    if (!result.skippedModifiedFiles.isEmpty())
        lines.append(Localization::format(QStringLiteral("已跳過 %d 個有未儲存變更的檔案。"),
                                          {qsizetype(result.skippedModifiedFiles.size())}));
    if (!result.skippedOutsideFiles.isEmpty())
        lines.append(Localization::format(QStringLiteral("已跳過 %d 個連結到資料夾外的檔案。"),
                                          {qsizetype(result.skippedOutsideFiles.size())}));
    if (!result.skippedUndecodableFiles.isEmpty()) {
        QStringList names;
        // At most five paths are named so the alert stays readable. With 7 skipped files the line
        // says 7, lists five and ends with an ellipsis.
        for (const QUrl& url : result.skippedUndecodableFiles.mid(0, 5))
            names.append(QDir::toNativeSeparators(url.toLocalFile()));
        if (result.skippedUndecodableFiles.size() > names.size())
            names.append(QStringLiteral("…"));
        lines.append(Localization::format(QStringLiteral("已跳過 %d 個路徑不是 UTF-8 的檔案（無法備份與復原，未修改）："),
                                          {qsizetype(result.skippedUndecodableFiles.size())})
                     + names.join(QStringLiteral(" / ")));
    }
    if (result.truncated || result.skippedLargeFiles > 0)
        lines.append(Localization::string(QStringLiteral("部分檔案因大小或數量上限而未處理。")));
    // Only the first three error texts are shown.
    if (!result.errors.isEmpty())
        lines.append(Localization::string(QStringLiteral("部分檔案發生錯誤：")) + result.errors.mid(0, 3).join(QStringLiteral(" / ")));
    // The undo is mentioned only when the result has a backup directory, whether or not the run
    // was cancelled.
    if (result.journalDirectory)
        lines.append(Localization::string(QStringLiteral("已建立備份，可用「復原上次跨檔取代」還原。")));
    return lines;
}
