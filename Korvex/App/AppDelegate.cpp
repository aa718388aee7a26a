#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "LaunchArguments.h"
#include "RegisteredDefaults.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorShell.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Korvex/Preferences/PreferencesShell.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QShortcut>
#include <QWindow>

#include <utility>

namespace {

AppDelegate* sharedDelegate = nullptr;

const QString themeDidChangeNotification = QStringLiteral("ThemeDidChange");

QWidget* widgetForWindow(const QWindow* window)
{
    if (!window)
        return nullptr;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

bool isShown(const QWindow* window)
{
    return window->isVisible() && window->visibility() != QWindow::Minimized;
}

bool canBecomeKey(const QWindow* window)
{
    const Qt::WindowType type = window->type();
    return (type == Qt::Window || type == Qt::Dialog)
        && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// The key window, else the first shown window in creation order that passes `accept`.
QWidget* pickWindow(const std::function<bool(const QWindow*)>& accept)
{
    if (QWidget* key = QApplication::activeWindow())
        return key;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (isShown(window) && accept(window)) {
            if (QWidget* widget = widgetForWindow(window))
                return widget;
        }
    }
    return nullptr;
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    if (sharedDelegate == this) {
        sharedDelegate = nullptr;
        EditorShell::openDocument = {};
        EditorShell::openInNewWindow = {};
        EditorShell::newDocumentWindow = {};
        EditorShell::showUnsupportedFileAlert = {};
        EditorShell::refreshRecentMenus = {};
        EditorShell::openFile = {};
        EditorShell::forgetDiagnostics = {};
        PreferencesShell::owner = nullptr;
        PreferencesShell::languageDidChange = {};
        PreferencesShell::applyUndoLimitToOpenDocuments = {};
        PreferencesShell::exportEditorTheme = {};
        PreferencesShell::refillEditorThemeMenu = {};
    }
    // Windows are top-level widgets without a parent; the delegate that tracks them
    // takes them along.
    const QList<DocumentWindow*> windows = std::exchange(windowControllers, {});
    qDeleteAll(windows);
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

void AppDelegate::becomeApplicationDelegate()
{
    sharedDelegate = this;
    // The editor reaches the shell only through these.
    EditorShell::openDocument = [this](const QUrl& url) { openDocument(url); };
    EditorShell::openInNewWindow = [this](const QUrl& url) { openInNewWindow(url); };
    EditorShell::newDocumentWindow = [this] { createNewDocumentWindow(); };
    EditorShell::showUnsupportedFileAlert = [this](const QUrl& url) { showUnsupportedFileAlert(url); };
    EditorShell::refreshRecentMenus = [this] { updateDockMenu(); };
    EditorShell::openFile = [this](const QString& path, int line) { openFile(path, line); };
    EditorShell::forgetDiagnostics = [this](const QUrl& url) { diagnosticCache.remove(url); };
    installPreferencesHooks();
}

QMenu* AppDelegate::dockMenu()
{
    if (!m_dockMenu)
        m_dockMenu = std::make_unique<QMenu>();
    return m_dockMenu.get();
}

// MARK: Launch

void AppDelegate::registerDefaults()
{
    RegisteredDefaults::registerIn(Platform::UserDefaults::standard());
}

void AppDelegate::applicationWillFinishLaunching()
{
    registerDefaults();
    // "korvex:" links have no event of their own on Linux: they arrive as launch
    // arguments (see handleForwardedArguments) and go to handleGetURLEvent().

    // Only a launched application reacts to activation; the runners, which never
    // launch, manage their windows themselves.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    restoreSession();
    if (windowControllers.isEmpty())
        createNewDocumentWindow();
    installKeyMonitor();
    setupMenuBarExtra();
    updateDockMenu();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::windowDidBecomeKey);
    Platform::NotificationCenter::defaultCenter().addObserver(
        themeDidChangeNotification, this, [this](const Platform::Notification&) { themeDidChange(); });

    restoreAutosavedDocuments();
    openCompareFromCommandLineIfRequested(QCoreApplication::arguments());
    scheduleStartupWorkspacePrompt();

    Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->activateMainWindow();
    });
}

void AppDelegate::applicationDidBecomeActive()
{
    if (windowControllers.isEmpty())
        createNewDocumentWindow();
    QWidget* window = pickWindow([](const QWindow*) { return true; });
    if (!window)
        return;
    if (auto* documentWindow = qobject_cast<DocumentWindow*>(window))
        documentWindow->focusEditor();
    activateMainWindow();
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/)
{
    if (windowControllers.isEmpty())
        createNewDocumentWindow();
    activateMainWindow();
    return true;
}

void AppDelegate::activateMainWindow()
{
    QWidget* window = pickWindow(canBecomeKey);
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    if (auto* documentWindow = qobject_cast<DocumentWindow*>(window))
        documentWindow->focusEditor();
}

// MARK: Requests from outside

void AppDelegate::handleForwardedArguments(const QStringList& arguments)
{
    const bool opened = openItemsFromArguments(arguments);
    openCompareFromCommandLineIfRequested(arguments);
    // A later launch always leaves a window, also when what it named could not open.
    if (!opened || windowControllers.isEmpty())
        applicationShouldHandleReopen(!windowControllers.isEmpty());
    else
        activateMainWindow();
}

bool AppDelegate::openItemsFromArguments(const QStringList& arguments)
{
    const QStringList items = LaunchArguments::openItems(arguments);
    const QString workingDirectory = QDir::currentPath();
    // Files and folders next to each other form one open request; a link between
    // them is its own, so everything opens in command-line order.
    QList<QUrl> documents;
    const auto flushDocuments = [this, &documents] {
        if (!documents.isEmpty())
            applicationOpenURLs(std::exchange(documents, {}));
    };
    for (const QString& item : items) {
        const QUrl url = LaunchArguments::urlForItem(item, workingDirectory);
        if (LaunchArguments::isAppLink(url)) {
            flushDocuments();
            handleGetURLEvent(item);
        } else {
            documents.append(url);
        }
    }
    flushDocuments();
    return !items.isEmpty();
}

void AppDelegate::applicationOpenURLs(const QList<QUrl>& urls)
{
    openExternalURLs(urls, false);
}

void AppDelegate::openExternalURLs(const QList<QUrl>& urls, bool /*newWindow*/)
{
    // Folders, the workspace and reuse of the blank launch window come with the
    // open-path work; until then every item goes straight to openDocument().
    externalOpenReceived = true;
    startupWorkspacePromptPending = false;
    for (const QUrl& url : urls)
        openDocument(url);
}

void AppDelegate::handleGetURLEvent(const QString& urlString)
{
    openDocument(QUrl(urlString));
}

void AppDelegate::openDocument(const QUrl& url)
{
    m_openRequests.append(url);
    if (!url.isLocalFile()) {
        qInfo("Korvex open request: %s", qPrintable(url.toString()));
        return;
    }
    const QFileInfo info(url.toLocalFile());
    if (info.isDir()) {
        // A folder becomes a window's workspace with the sidebar work.
        qInfo("Korvex open request for a folder: %s", qPrintable(url.toString()));
        return;
    }
    // A file already shown is brought forward.
    for (HexViewerWindowController* viewer : std::as_const(hexViewerControllers)) {
        if (viewer->fileURL() == url) {
            openHexViewer(url);
            return;
        }
    }
    for (DocumentWindow* window : std::as_const(windowControllers)) {
        for (const auto& document : window->editor().windowDocuments()) {
            if (document->fileURL && QFileInfo(document->fileURL->toLocalFile()) == info) {
                window->raise();
                window->activateWindow();
                window->focusEditor();
                return;
            }
        }
    }
    if (!Document::canOpen(url)) {
        showUnsupportedFileAlert(url);
        return;
    }
    if (!confirmFileSize(info))
        return;
    DocumentWindow* target = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (!target && !windowControllers.isEmpty())
        target = windowControllers.last();
    const bool inTabs = Platform::UserDefaults::standard().boolValue(QStringLiteral("OpenFilesInTabs"));
    // Without a tab strip a window takes the file only in place of its blank document.
    if (target && (target->editor().showsOnlyBlankDocument() || (inTabs && target->editor().tabBarController))) {
        target->editor().openDocumentInTab(url);
        return;
    }
    openInNewWindow(url);
}

void AppDelegate::openFile(const QString& path, int line)
{
    const QUrl url = QUrl::fromLocalFile(path);
    openDocument(url);
    const QFileInfo info(path);
    for (DocumentWindow* window : std::as_const(windowControllers)) {
        const auto& shown = window->editor().document();
        if (shown && shown->fileURL && QFileInfo(shown->fileURL->toLocalFile()) == info) {
            window->editor().goToLine(line);
            window->focusEditor();
            return;
        }
    }
}

void AppDelegate::openInNewWindow(const QUrl& url)
{
    DocumentWindow* window = createNewDocumentWindow();
    window->editor().openDocument(url);
}

bool AppDelegate::confirmFileSize(const QFileInfo& file)
{
    constexpr qint64 refusedSize = 262144000;
    constexpr qint64 askedSize = 31457280;
    if (file.size() > refusedSize) {
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("檔案過大"));
        alert.informativeText = Localization::format(QStringLiteral("「%@」約 %.0f MB，超過目前支援的 250 MB 上限。"),
                                                     {file.fileName(), double(file.size()) / (1024 * 1024)});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return false;
    }
    if (file.size() <= askedSize)
        return true;
    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("「%@」是 %.1f MB"),
                                             {file.fileName(), double(file.size()) / (1024 * 1024)});
    alert.informativeText = Localization::string(QStringLiteral("檔案較大，開啟與編輯可能需要一些時間。要繼續嗎？"));
    alert.addButton(Localization::string(QStringLiteral("開啟")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    return alert.runModal() == Platform::Alert::firstButtonReturn;
}

void AppDelegate::runOpenPanel()
{
    Platform::OpenPanel panel;
    panel.allowsMultipleSelection = true;
    if (panel.runModal() != Platform::ModalResponse::ok)
        return;
    for (const QUrl& url : panel.urls())
        openDocument(url);
}

// MARK: Windows and menus

DocumentWindow* AppDelegate::createNewDocumentWindow()
{
    auto* window = new DocumentWindow;
    window->onClose = [this](DocumentWindow* closed) { windowWillClose(closed); };
    window->onOpenRequest = [this] { runOpenPanel(); };
    // The preferences command's key until the main menu carries it.
    auto* preferencesShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
    connect(preferencesShortcut, &QShortcut::activated, this, &AppDelegate::openPreferences);
    windowControllers.append(window);
    window->show();
    updateDockMenu();
    return window;
}

void AppDelegate::windowWillClose(DocumentWindow* window)
{
    // Saving the session comes with the session work.
    window->editor().prepareForWindowClose();
    windowControllers.removeOne(window);
    window->deleteLater();
}

void AppDelegate::updateDockMenu()
{
    // Filled by the dock-menu work.
}

void AppDelegate::restoreSession()
{
    // Filled by the session work.
}

void AppDelegate::installKeyMonitor()
{
    // Filled by the key-monitor work.
}

void AppDelegate::setupMenuBarExtra()
{
    // Filled by the status-item work.
}

void AppDelegate::restoreAutosavedDocuments()
{
    // Filled by the recovery work.
}

void AppDelegate::scheduleStartupWorkspacePrompt()
{
    // Filled by the workspace work.
}

void AppDelegate::localizeWindow(QWidget* window)
{
    Localization::localize(window);
    window->setWindowTitle(Localization::staticText(window->windowTitle()));
    Localization::enforceEditorLTR(window);
}

// MARK: Observers

void AppDelegate::windowDidBecomeKey(QWindow* window)
{
    QWidget* widget = widgetForWindow(window);
    if (!widget)
        return;
    localizeWindow(widget);
    widget->setLayoutDirection(Qt::LeftToRight);
}

void AppDelegate::themeDidChange()
{
    if (editorThemeMenu)
        populateEditorThemeMenu(editorThemeMenu);
    reloadPreferencesThemes();
}
