#include "OutsideWriteConsent.h"

#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorSidebar.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Platform/UI/Alert.h>

#include <QFileInfo>

namespace OutsideWriteConsent {

namespace {

std::optional<QUrl> windowFolder(EditorViewController& editor)
{
    if (EditorSidebar* sidebar = editor.sidebarController())
        return sidebar->rootFolder();
    // A pane's editor has no sidebar: its window's is the one.
    for (EditorViewController* windowEditor : editor.host().openEditors()) {
        if (windowEditor->panes().shownPaneEditors().contains(&editor) && windowEditor->sidebarController())
            return windowEditor->sidebarController()->rootFolder();
    }
    return std::nullopt;
}

} // namespace

WriteScope scopeOf(EditorViewController& editor)
{
    const std::shared_ptr<Document>& document = editor.document();
    const std::optional<QUrl> ownFile = document ? document->fileURL : std::nullopt;
    QString folder;
    if (const auto open = windowFolder(editor); open && open->isLocalFile())
        folder = open->toLocalFile();
    else if (ownFile && ownFile->isLocalFile())
        folder = QFileInfo(ownFile->toLocalFile()).absolutePath();
    return WriteScope(folder, ownFile);
}

Decision judge(const WriteScope& scope, const QList<QUrl>& files)
{
    Decision decision;
    for (const QUrl& url : files) {
        const WriteScope::Judgement judged = scope.judge(url);
        if (judged.placement != WriteScope::Placement::linkedOutside)
            decision.realPaths.insert(url, judged.realPath);
        if (judged.placement == WriteScope::Placement::outside) {
            decision.outside.append(judged.realPath);
        } else if (judged.placement == WriteScope::Placement::linkedOutside) {
            decision.refused.insert(url);
            decision.refusals.append(QStringLiteral("%1: %2").arg(
                url.toLocalFile(), Localization::string(QStringLiteral("連結指向資料夾之外，不會經由連結寫入"))));
        }
    }
    return decision;
}

void askAboutOutside(EditorViewController& editor, const WriteScope& scope, Decision& decision)
{
    if (decision.outside.isEmpty())
        return;
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("要變更資料夾之外的檔案嗎？"));
    const QString where = scope.folder().isEmpty()
        ? Localization::string(QStringLiteral("這些變更要寫入目前資料夾之外的檔案："))
        : Localization::format(QStringLiteral("這些變更要寫入「%@」之外的檔案："), {scope.folder()});
    alert.informativeText = where + u'\n' + decision.outside.join(u'\n');
    // Return keeps the files as they are.
    alert.addButton(Localization::string(QStringLiteral("不要變更")), true);
    alert.addButton(Localization::string(QStringLiteral("變更這些檔案")));
    decision.proceed = editor.ask(alert) == Platform::Alert::secondButtonReturn;
}

Decision decide(EditorViewController& editor, const QList<QUrl>& files)
{
    const WriteScope scope = scopeOf(editor);
    Decision decision = judge(scope, files);
    askAboutOutside(editor, scope, decision);
    return decision;
}

} // namespace OutsideWriteConsent
