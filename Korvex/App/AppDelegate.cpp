#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "LaunchArguments.h"
#include "RegisteredDefaults.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QMenu>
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
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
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
    if (!opened)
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
    // Reading the file into the window comes with the open-path work; the window
    // shows a blank document meanwhile.
    qInfo("Korvex open request: %s", qPrintable(url.toString()));
    m_openRequests.append(url);
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() && !Document::canOpen(url)) {
        showUnsupportedFileAlert(url);
        return;
    }
    createNewDocumentWindow();
}

// MARK: Windows and menus

DocumentWindow* AppDelegate::createNewDocumentWindow()
{
    auto* window = new DocumentWindow;
    window->onClose = [this](DocumentWindow* closed) { windowWillClose(closed); };
    windowControllers.append(window);
    window->show();
    updateDockMenu();
    return window;
}

void AppDelegate::windowWillClose(DocumentWindow* window)
{
    // Saving the session and releasing the editor come with the window work.
    windowControllers.removeOne(window);
    window->deleteLater();
}

void AppDelegate::updateDockMenu()
{
    // Filled by the dock-menu work.
}

void AppDelegate::populateEditorThemeMenu(QMenu* menu)
{
    // Filling the theme items comes with the appearance work.
    editorThemeMenu = menu;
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

void AppDelegate::openCompareFromCommandLineIfRequested(const QStringList& /*arguments*/)
{
    // Filled by the compare bridge.
}

void AppDelegate::scheduleStartupWorkspacePrompt()
{
    // Filled by the workspace work.
}

void AppDelegate::reloadPreferencesThemes()
{
    // Filled by the preferences work (the open preferences window reloads its themes).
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
    if (!editorThemeMenu)
        return;
    populateEditorThemeMenu(editorThemeMenu);
    reloadPreferencesThemes();
}
