// The open path: every file or folder that reaches the application, from outside
// (the command line, a later launch, links) or from inside (panels, recent
// documents, drops, links in documents), ends here.
#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "LaunchArguments.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileTypes.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/UndecodableFileName.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrlQuery>

namespace {

constexpr qint64 refusedSize = 262144000;  // 250 MiB
constexpr qint64 askedSize = 31457280;     // 30 MiB

// One spelling per file: absolute and clean, symbolic links kept as given, so
// "/a/./b.txt" and "/a/b.txt" are one file and a link stays a file of its own.
QUrl normalizedFileURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()));
}

bool sameFile(const std::optional<QUrl>& documentURL, const QUrl& normalized)
{
    return documentURL && normalizedFileURL(*documentURL) == normalized;
}

bool isDirectory(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}

void bringForward(DocumentWindow* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void AppDelegate::finishLaunching(const QStringList& arguments)
{
    // A file the last session showed comes back in its own window, with its caret,
    // folds and panes; opening it first as well would leave it in two windows. The
    // other items still open before the session, so a launch that names a file
    // still shows it in a window of its own beside the restored ones.
    QSet<QUrl> restored;
    if (!arguments.contains(QStringLiteral("--new-window"))) {
        for (const QUrl& url : savedSessionFiles())
            restored.insert(normalizedFileURL(url));
    }
    QList<QUrl> comeForward;
    const QString workingDirectory = QDir::currentPath();
    for (const QString& item : LaunchArguments::openItems(arguments)) {
        const QUrl url = normalizedFileURL(LaunchArguments::urlForItem(item, workingDirectory));
        if (restored.contains(url) && !comeForward.contains(url))
            comeForward.append(url);
    }
    openItemsFromArguments(arguments, QSet<QUrl>(comeForward.cbegin(), comeForward.cend()));
    applicationDidFinishLaunching();
    // Whatever the session could not bring back opens here as any named file does.
    openExternalURLs(comeForward, false);
}

bool AppDelegate::openItemsFromArguments(const QStringList& arguments, const QSet<QUrl>& left)
{
    const QStringList items = LaunchArguments::openItems(arguments);
    const QString workingDirectory = QDir::currentPath();
    // Files and folders next to each other form one open request; a link between
    // them is its own, so everything opens in command-line order.
    // "--new-window" with files is the service that opens them in a new window.
    const bool newWindow = arguments.contains(QStringLiteral("--new-window"));
    QList<QUrl> documents;
    const auto flushDocuments = [this, &documents, newWindow] {
        if (!documents.isEmpty())
            openExternalURLs(std::exchange(documents, {}), newWindow);
    };
    for (const QString& item : items) {
        const QUrl url = LaunchArguments::urlForItem(item, workingDirectory);
        if (LaunchArguments::isAppLink(url)) {
            flushDocuments();
            handleGetURLEvent(item);
        } else if (!left.contains(normalizedFileURL(url))) {
            documents.append(url);
        }
    }
    flushDocuments();
    return !items.isEmpty();
}

void AppDelegate::openExternalURLs(const QList<QUrl>& urls, bool newWindow)
{
    if (urls.isEmpty())
        return;
    m_externalOpenReceived = true;
    m_startupWorkspacePromptPending = false;

    QList<QUrl> folders;
    QList<QUrl> files;
    for (const QUrl& url : urls)
        (isDirectory(url) ? folders : files).append(url);

    // The first folder, else the first file's folder; a link that is no file names none.
    std::optional<QUrl> workspace;
    if (!folders.isEmpty())
        workspace = folders.first();
    else if (files.first().isLocalFile())
        workspace = QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).absolutePath());
    if (workspace) {
        m_currentWorkspaceURL = *workspace;
        rememberWorkspace(*workspace);
    }
    const auto showWorkspaceIn = [this, &workspace](EditorViewController& editor) {
        if (workspace)
            applyWorkspace(*workspace, editor, true);
    };

    EditorViewController* launchEditor = newWindow ? nullptr : reusableLaunchEditor();
    if (!folders.isEmpty()) {
        if (launchEditor)
            applyWorkspace(folders.first(), *launchEditor, true);
        else
            openFolder(folders.first());
        for (qsizetype i = 1; i < folders.size(); ++i) {
            const QUrl& folder = folders.at(i);
            m_currentWorkspaceURL = folder;
            SecurityScopedBookmarks::shared().activate(folder);
            rememberWorkspace(folder);
            applyWorkspace(folder, createNewDocumentWindow()->editor(), true);
        }
    } else if (launchEditor) {
        showWorkspaceIn(*launchEditor);
    } else {
        if (!activeEditorViewController())
            showWorkspaceIn(createNewDocumentWindow()->editor());
        if (newWindow)
            showWorkspaceIn(createNewDocumentWindow()->editor());
        else if (EditorViewController* active = activeEditorViewController())
            showWorkspaceIn(*active);
    }
    for (const QUrl& file : std::as_const(files))
        openDocument(file);
    activateMainWindow();
}

void AppDelegate::handleGetURLEvent(const QString& urlString)
{
    const QUrl url(urlString);
    if (urlString.isEmpty() || !url.isValid())
        return;
    Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this), url] {
        if (self)
            self->openDocument(url);
    });
}

void AppDelegate::openDocument(const QUrl& given)
{
    m_openRequests.append(given);
    // The program's own links name a file and a line.
    if (given.scheme() == u"korvex" && given.host() == u"open") {
        const QUrlQuery query(given);
        const QString path = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        if (!path.isEmpty()) {
            bool ok = false;
            const int line = query.queryItemValue(QStringLiteral("line")).toInt(&ok);
            openFile(path, ok && line > 0 ? line : 1);
            return;
        }
    }
    const QUrl url = normalizedFileURL(given);
    SecurityScopedBookmarks::shared().activate(url);
    if (isDirectory(url)) {
        openFolder(url);
        return;
    }
    if (!passesOpenChecks(url))
        return;
    // A file open anywhere, shown or in a background tab, comes forward: never a second copy.
    if (EditorViewController* editor = showOpenDocument(url)) {
        editor->focusEditorIfNeeded();
        return;
    }
    if (EditorViewController* target = tabTargetForOpening()) {
        target->openDocumentInTab(url, EditorViewController::OpenCheck::done);
        if (QWidget* window = target->view()->window()) {
            window->raise();
            window->activateWindow();
        }
    } else {
        openInNewWindow(url);
    }
    updateDockMenu();
}

EditorViewController* AppDelegate::tabTargetForOpening() const
{
    const QJsonValue inTabs = Platform::UserDefaults::standard().object(QStringLiteral("OpenFilesInTabs"));
    if (inTabs.isBool() && !inTabs.toBool())
        return nullptr;
    // Until a window has tabs, the blank launch window takes the file in place.
    if (EditorViewController* editor = editorForNewTab())
        return editor;
    return reusableLaunchEditor();
}

void AppDelegate::openFolder(const QUrl& url)
{
    m_currentWorkspaceURL = url;
    SecurityScopedBookmarks::shared().activate(url);
    rememberWorkspace(url);
    DocumentWindow* window = createNewDocumentWindow();
    applyWorkspace(url, window->editor(), true);
}

void AppDelegate::openFile(const QString& path, int line)
{
    // A link cannot know this instance's working folder: a relative path would
    // name whatever file happens to sit there.
    if (!QDir::isAbsolutePath(path)) {
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("無法開啟檔案"));
        alert.informativeText = Localization::format(QStringLiteral("連結中的路徑「%@」不是完整路徑。"), {path});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return;
    }
    const QUrl url = normalizedFileURL(QUrl::fromLocalFile(path));
    if (isDirectory(url)) {
        openFolder(url);
        return;
    }
    if (EditorViewController* editor = showOpenDocument(url)) {
        editor->goToLine(line);
        editor->focusEditorIfNeeded();
        return;
    }
    // Links in documents and the preview are outside input like any other file:
    // the same checks as the open path.
    if (!passesOpenChecks(url))
        return;
    // A location found inside the program opens where any opened file would.
    if (EditorViewController* target = tabTargetForOpening()) {
        target->openDocumentInTab(url, EditorViewController::OpenCheck::done);
        if (QWidget* window = target->view()->window()) {
            window->raise();
            window->activateWindow();
        }
        updateDockMenu();
        Platform::Dispatch::mainAsync([editor = QPointer<EditorViewController>(target), url, line] {
            if (!editor || !editor->document() || editor->document()->fileURL != url)
                return;
            editor->goToLine(line);
            editor->focusEditorIfNeeded();
        });
        return;
    }
    DocumentWindow* window = windowReading(url);
    if (!window)
        return;
    updateDockMenu();
    Platform::Dispatch::mainAsync([window = QPointer<DocumentWindow>(window), line] {
        if (!window)
            return;
        window->editor().goToLine(line);
        window->editor().focusEditorIfNeeded();
    });
}

void AppDelegate::openInNewWindow(const QUrl& url)
{
    windowReading(url);
}

DocumentWindow* AppDelegate::windowReading(const QUrl& url)
{
    DocumentWindow* window = createDocumentWindowController();
    // Every caller made the open checks.
    EditorViewController& editor = window->editor();
    editor.openDocument(url, EditorViewController::OpenCheck::done);
    // A file that could not be read (the editor said why) leaves no blank window.
    if (!EditorFeatures::of<EditorFileOpener>(editor).isReading() && editor.showsOnlyBlankDocument()) {
        window->deleteLater();
        return nullptr;
    }
    showDocumentWindow(window);
    return window;
}

EditorViewController* AppDelegate::showOpenDocument(const QUrl& url)
{
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        EditorViewController& editor = window->editor();
        for (const std::shared_ptr<Document>& document : editor.windowDocuments()) {
            if (!sameFile(document->fileURL, url))
                continue;
            bringForward(window);
            if (document != editor.document() && editor.tabBarController())
                editor.tabBarController()->selectTab(*document->fileURL);
            return &editor;
        }
    }
    return nullptr;
}

bool AppDelegate::passesOpenChecks(const QUrl& url)
{
    for (HexViewerWindowController* viewer : std::as_const(m_hexViewerControllers)) {
        if (normalizedFileURL(viewer->fileURL()) == url) {
            openHexViewer(url);
            return false;
        }
    }
    // Such a name is no file to Qt: the user learns why, not "not a text file".
    if (const auto undecodable = url.isLocalFile() ? UndecodableFileName::errorFor(url.toLocalFile()) : std::nullopt) {
        Platform::Alert alert;
        alert.messageText = Localization::format(QStringLiteral("無法開啟「%@」"), {url.fileName()});
        alert.informativeText = undecodable->description;
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return false;
    }
    if (!Document::canOpen(url)) {
        showUnsupportedFileAlert(url);
        return false;
    }
    return passesSizeLimits(url);
}

bool AppDelegate::passesSizeLimits(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    if (!file.exists())
        return true;
    const qint64 size = file.size();
    if (size > refusedSize)
        return showFileTooLargeAlert(url, size, false);
    if (size > askedSize)
        return showFileTooLargeAlert(url, size, true);
    return true;
}

bool AppDelegate::showFileTooLargeAlert(const QUrl& url, qint64 size, bool canContinue)
{
    const QString name = url.fileName();
    const double megabytes = double(size) / (1024 * 1024);
    Platform::Alert alert;
    if (!canContinue) {
        alert.messageText = Localization::string(QStringLiteral("檔案過大"));
        alert.informativeText = Localization::format(QStringLiteral("「%@」約 %.0f MB，超過目前支援的 250 MB 上限。"), {name, megabytes});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return false;
    }
    // Benchmarks that launch the built program time the open, not a person
    // reading the question (a synthetic key once landed in the document instead).
    if (qEnvironmentVariable("KORVEX_OPEN_LARGE_FILES_FOR_TESTING") == QStringLiteral("1"))
        return true;
    alert.messageText = Localization::format(QStringLiteral("「%@」是 %.1f MB"), {name, megabytes});
    alert.informativeText = Localization::string(QStringLiteral("檔案較大，開啟與編輯可能需要一些時間。要繼續嗎？"));
    alert.addButton(Localization::string(QStringLiteral("開啟")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    return alert.runModal() == Platform::Alert::firstButtonReturn;
}

void AppDelegate::openDocumentFromMenu()
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->allowsMultipleSelection = true;
    panel->canChooseFiles = true;
    panel->canChooseDirectories = true;
    panel->nameFilters = Document::openPanelNameFilters();
    panel->firstFilterIncludes = DocumentFileTypes::openPanelListsFileName;
    const auto open = [self = QPointer<AppDelegate>(this)](Platform::ModalResponse response, const QList<QUrl>& urls) {
        if (!self || response != Platform::ModalResponse::ok)
            return;
        for (const QUrl& url : urls)
            self->openDocument(url);
    };
    if (QWidget* key = QApplication::activeWindow()) {
        panel->beginSheet(key, [panel, open](Platform::ModalResponse response, const QList<QUrl>& urls) { open(response, urls); });
        return;
    }
    const Platform::ModalResponse response = panel->runModal();
    open(response, panel->urls());
}

void AppDelegate::openFolderFromMenu()
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->canChooseFiles = false;
    panel->canChooseDirectories = true;
    panel->prompt = Localization::string(QStringLiteral("開啟"));
    panel->message = Localization::string(QStringLiteral("選擇資料夾以顯示在側邊欄"));
    const auto open = [self = QPointer<AppDelegate>(this)](Platform::ModalResponse response, const QList<QUrl>& urls) {
        if (self && response == Platform::ModalResponse::ok && !urls.isEmpty())
            self->openFolder(urls.first());
    };
    if (QWidget* key = QApplication::activeWindow()) {
        panel->beginSheet(key, [panel, open](Platform::ModalResponse response, const QList<QUrl>& urls) { open(response, urls); });
        return;
    }
    const Platform::ModalResponse response = panel->runModal();
    open(response, panel->urls());
}
