#include "AppDelegate.h"

#include "AppEditorHost.h"
#include "AppPreferencesHost.h"
#include "AppSidebarHost.h"
#include "CommandRouter.h"
#include "DocumentWindow.h"
#include "ReplaceInFilesUndo.h"
#include "KeyMonitor.h"
#include "MacroManager.h"
#include "MainMenu.h"
#include "ModuleCommands.h"
#include "RegisteredDefaults.h"
#include "TextContextMenu.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Korvex/Toolbar/FlatToolbarView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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
    , m_editorHost(std::make_unique<AppEditorHost>(*this))
    , m_sidebarHost(std::make_unique<AppSidebarHost>(*this))
    , m_preferencesHost(std::make_unique<AppPreferencesHost>(*this))
{
    ModuleCommands::registerAll(CommandRegistry::shared());
}

AppDelegate::~AppDelegate()
{
    // The panel borrows this delegate as its host.
    delete std::exchange(m_findInFilesController, nullptr);
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
    // Windows are top-level widgets without a parent; the delegate that tracks them
    // takes them along.
    const QList<DocumentWindow*> windows = std::exchange(m_windowControllers, {});
    qDeleteAll(windows);
    // So do the closed ones still waiting for their deletion: their editors
    // reach this delegate's hosts until they go.
    for (const QPointer<DocumentWindow>& window : std::exchange(m_madeWindows, {}))
        delete window.data();
}

EditorHost& AppDelegate::editorHost()
{
    return *m_editorHost;
}

SidebarHost& AppDelegate::sidebarHost()
{
    return *m_sidebarHost;
}

PreferencesHost& AppDelegate::preferencesHost()
{
    return *m_preferencesHost;
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

void AppDelegate::becomeApplicationDelegate()
{
    sharedDelegate = this;
}

// MARK: Launch

void AppDelegate::registerDefaults()
{
    RegisteredDefaults::registerIn(Platform::UserDefaults::standard());
}

void AppDelegate::applicationWillFinishLaunching()
{
    registerDefaults();
    // The old contents of a file written in place wait beside the recovery copies,
    // where the next launch looks for them.
    Platform::setInPlaceBackupDirectory(RecoveryStore::directory().toLocalFile() + QStringLiteral("/In-place writes"));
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
    if (m_windowControllers.isEmpty())
        createNewDocumentWindow();
    installKeyMonitor();
    setupMenuBarExtra();
    updateDockMenu();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::windowDidBecomeKey);
    Platform::NotificationCenter::defaultCenter().addObserver(
        themeDidChangeNotification, this, [this](const Platform::Notification&) { themeDidChange(); });

    restoreAutosavedDocuments();
    recoverInterruptedSaves();
    ReplaceInFilesUndo::offerInterruptedRuns(replaceUndoTabs());
    // The undo command's enabled state, found once off the interface thread and
    // then kept up to date by the runs and undos themselves; the toolbars show
    // each change at once, not at the next key.
    Platform::NotificationCenter::defaultCenter().addObserver(
        ReplaceJournal::undoAvailabilityDidChangeNotification, this, [this](const Platform::Notification&) {
            for (DocumentWindow* window : std::as_const(m_windowControllers)) {
                if (FlatToolbarView* toolbar = FlatToolbarView::of(window->editor()))
                    toolbar->refreshState();
            }
        });
    Platform::Dispatch::globalAsync([] { ReplaceJournal::refreshUndoAvailability(); });
    followSessionShape();
    openCompareFromCommandLineIfRequested(QCoreApplication::arguments());
    scheduleStartupWorkspacePrompt();

    Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->activateMainWindow();
    });
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_windowControllers.isEmpty())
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
    if (m_windowControllers.isEmpty())
        createNewDocumentWindow();
    activateMainWindow();
    return true;
}

void AppDelegate::activateMainWindow()
{
    // A question that is open stays in front of the windows it is about.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    if (m_commandLineCompareKeepsFront && m_compareWindowController && m_compareWindowController->isOpen()) {
        m_compareWindowController->present();
        return;
    }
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
    // The desktop entry's actions; with files, "--new-window" was the open-in-new-window service.
    if (arguments.contains(QStringLiteral("--new-window"))) {
        if (!opened)
            createNewDocumentWindow();
    } else if (arguments.contains(QStringLiteral("--new-tab"))) {
        EditorViewController* editor = activeEditorViewController();
        if (editor && editor->tabBarController())
            editor->newTabAction();
        else
            createNewDocumentWindow();
    }
    // A later launch always leaves a window, also when what it named could not open.
    if (!opened || m_windowControllers.isEmpty())
        applicationShouldHandleReopen(!m_windowControllers.isEmpty());
    else
        activateMainWindow();
}

void AppDelegate::applicationOpenURLs(const QList<QUrl>& urls)
{
    openExternalURLs(urls, false);
}

// MARK: Windows and menus

void AppDelegate::installKeyMonitor()
{
    if (m_keyMonitor)
        return;
    m_keyMonitor = new KeyMonitor(this);
    qApp->installEventFilter(m_keyMonitor);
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
    if (m_compareWindowController && widget == m_compareWindowController->window())
        m_commandLineCompareKeepsFront = false;
    localizeWindow(widget);
    widget->setLayoutDirection(Qt::LeftToRight);
}

void AppDelegate::themeDidChange()
{
    refillEditorThemeMenu();
    reloadPreferencesThemes();
}
