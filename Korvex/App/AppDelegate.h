#pragma once

#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/FindInFiles/FindInFilesHost.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFileInfo;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class QWindow;

class AppEditorHost;
class AppPreferencesHost;
class AppSidebarHost;
class CompareHost;
class EditorHost;
class EditorViewController;
class CompareWindowController;
class DocumentWindow;
class HexViewerWindowController;
class PreferencesHost;
class SidebarHost;

namespace ReplaceInFilesUndo {
struct Tabs;
}

// Everything application-wide: the document windows, the workspace folder, the
// compare, hex-viewer and find-in-files windows, the menus it fills, the status
// item, the key monitor and the per-file diagnostics. Exactly one instance is the
// application's delegate; the runners reach it through shared(). Main thread only.
class AppDelegate : public QObject, public FindInFilesHost {
    Q_OBJECT
public:
    // A plain delegate owns no window and is not the application's delegate.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application's delegate, none before the program entry made one.
    static AppDelegate* shared();
    // Makes this the application's delegate, the one shared() answers.
    void becomeApplicationDelegate();

    // What the windows this delegate makes reach it through; they live as long
    // as the delegate.
    EditorHost& editorHost();
    SidebarHost& sidebarHost();
    PreferencesHost& preferencesHost();

    // What the application keeps, for the menus, the runners and the tests.
    // The document windows in creation order.
    const QList<DocumentWindow*>& windowControllers() const { return m_windowControllers; }
    // Counts windows made elsewhere as this delegate's, for its quit decision.
    void setWindowControllersForTesting(QList<DocumentWindow*> windows) { m_windowControllers = std::move(windows); }
    // The find-in-files window while one is open.
    FindInFilesController* findInFilesController() const { return m_findInFilesController; }
    // The open hex viewers, one per file.
    const QList<HexViewerWindowController*>& hexViewerControllers() const { return m_hexViewerControllers; }
    // The compare window, made on the first request and kept for the run.
    CompareWindowController* compareWindowController() const { return m_compareWindowController; }
    // The workspace folder every new window shows.
    std::optional<QUrl> currentWorkspaceURL() const { return m_currentWorkspaceURL; }
    // The launch will offer the last workspace once it settles.
    bool startupWorkspacePromptPending() const { return m_startupWorkspacePromptPending; }
    // Something outside (the system, a later launch, the command line) asked to open files.
    bool externalOpenReceived() const { return m_externalOpenReceived; }
    // The status item in the tray; none on a desktop without a tray.
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    // The main menu's recent-documents, saved-macros and theme submenus, which
    // the delegate fills; the menu's builder hands the first two over.
    QMenu* mainRecentMenu() const;
    void setMainRecentMenu(QMenu* menu);
    QMenu* savedMacroMenu() const;
    void setSavedMacroMenu(QMenu* menu);
    QMenu* editorThemeMenu() const;
    // Answers the start-up workspace question instead of the user; none: ask.
    void setStartupWorkspacePromptHandlerForTesting(std::function<std::optional<QUrl>(const QUrl&)> handler)
    {
        m_startupWorkspacePromptHandlerForTesting = std::move(handler);
    }
    // As the launch's "--compare" leaves it before its comparison comes up.
    void setCommandLineCompareKeepsFrontForTesting(bool keeps) { m_commandLineCompareKeepsFront = keeps; }
    QMenu* statusMenu() const { return m_statusMenu.get(); }
    QMenu* dockMenu();  // created on first use

    // Launch and activation.
    void registerDefaults();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The launch's own command line around the session's return: what it names
    // opens before the session comes back, except the files the saved session
    // holds, which come back in their windows and then come forward.
    void finishLaunching(const QStringList& arguments);
    void applicationDidBecomeActive();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void activateMainWindow();

    // Requests from outside. A later launch hands over its whole argument list:
    // its files, folders and links open here, "--compare" opens the compare window,
    // and a bare launch counts as a reopen.
    void handleForwardedArguments(const QStringList& arguments);
    // Opens the files, folders and "korvex:" links of an argument list, leaving out
    // the files in `left` (in their normal spelling); false when it named none.
    bool openItemsFromArguments(const QStringList& arguments, const QSet<QUrl>& left = {});
    // The system's open-documents request.
    void applicationOpenURLs(const QList<QUrl>& urls);
    void openExternalURLs(const QList<QUrl>& urls, bool newWindow);
    // A "korvex:" link handed to the application; opened after the current event.
    void handleGetURLEvent(const QString& urlString);
    // The one open path for a file or folder: a folder becomes a workspace, a file
    // already shown comes forward, a file that is not text gets the hex-viewer
    // offer, a large one is refused or asked about, then it opens as a tab or in
    // a new window.
    void openDocument(const QUrl& url);
    // Makes a folder the workspace and shows it in a new document window.
    void openFolder(const QUrl& url);
    // Shows a file with the caret on a 1-based line (links, locations). A window
    // showing the file comes forward; otherwise the file goes through the same
    // checks as openDocument() and opens in a new window.
    void openFile(const QString& path, int line) override;
    // A new document window whose editor loads the file.
    void openInNewWindow(const QUrl& url);
    // The same, answering the window; none, and no window left, when the file
    // could not be read.
    DocumentWindow* windowReading(const QUrl& url);
    // The Open and Open Folder panels.
    void openDocumentFromMenu();
    void openFolderFromMenu();
    // The size questions: true when the user chose to open.
    bool showFileTooLargeAlert(const QUrl& url, qint64 size, bool canContinue);
    // Types text into every document window's editor, key by key.
    void typeIntoWindowsForTesting(const QString& text);
    // Types `query` into each window's find bar and presses Return.
    void findInWindowsForTesting(const QString& query);
    // Calls `again` a little later, answering true, while a window still reads its file.
    bool retryWhileReadingForTesting(const std::function<void(AppDelegate&)>& again);
    // Everything openDocument() was asked to open, in order.
    QList<QUrl> openRequestsForTesting() const { return m_openRequests; }

    // Find in files (AppDelegateFindInFiles.cpp): one window at a time; each
    // request closes the old one (stopping its run) and opens a new one.
    void presentFindInFiles(FindInFilesController::Mode mode, bool openTabsOnly);
    // Gives back the files of the newest replace-in-files run and the open
    // documents' texts from before it, then says what was restored.
    void undoLastReplaceInFiles();
    // The open tabs as an undo of a replace in files sees them and gives files back through them.
    ReplaceInFilesUndo::Tabs replaceUndoTabs();
    // FindInFilesHost: the documents of every window's tabs in window and tab
    // order; a file open in several documents is the first one's, for reading
    // and for writing alike.
    QHash<QUrl, QString> openDocumentBuffers() override;
    bool applyBufferText(const QString& text, const QUrl& url) override;
    QSet<QUrl> modifiedOpenURLs() override;

    // Hex viewers: one window per file, brought forward when asked for again.
    void openHexViewer(const QUrl& url);
    // Lets the user pick a file to open in a hex viewer.
    void openHexFromMenu();
    // Tells the user a file is not text and offers the hex viewer for it.
    void showUnsupportedFileAlert(const QUrl& url);

    // The compare window (AppDelegateCompare.cpp): one host and one window for the
    // whole run, made on the first request.
    CompareHost& ensureCompareHost();
    void openCompare(const QUrl& left, const QUrl& right);
    // The file on the left side; the other side is chosen in the window.
    void openCompareSingle(const QUrl& url);
    // With a file, openCompareSingle; without one, lets the user pick the file first.
    void presentComparePicker(const std::optional<QUrl>& first);
    // The active editor's file on the left; the other side is chosen in the window.
    void compareWithCurrentTab();
    // The active editor's file on the left, `url` on the right.
    void compareFileWithCurrentFromSidebar(const QUrl& url);
    // The alert for a compare request whose current tab has no file.
    void showCompareNeedsSavedFile();
    // Asked at quit: false when the compare window holds unsaved changes and the
    // user did not let them go (the quit stops).
    bool confirmCompareBeforeQuit();

    // Document windows. A built window is neither shown nor registered; a new one
    // is both, with a blank document and the current workspace.
    DocumentWindow* createDocumentWindowController();
    DocumentWindow* createNewDocumentWindow();
    // Registers and shows a built window.
    void showDocumentWindow(DocumentWindow* window);
    // The editor that takes a file opened as a tab, the frontmost document
    // window's editor, and the editor of the single blank launch window.
    EditorViewController* editorForNewTab() const;
    EditorViewController* activeEditorViewController() const;
    EditorViewController* reusableLaunchEditor() const;
    // Where a file not yet open goes as a new tab: with "OpenFilesInTabs" on (its
    // default), editorForNewTab(), else the blank launch window; none: a new window.
    EditorViewController* tabTargetForOpening() const;
    bool windowShouldClose(DocumentWindow* window);
    void closeWindowController(DocumentWindow* window);
    void newDocument();
    void closeAllWindows();
    // Writes every modified document that has a file; those that could not be
    // written stay modified and are named together in one alert.
    void saveAllDocuments();
    // The key window's document beside it in a second window.
    void openCurrentInSplitWindow();
    // Fills `menu` with the editor themes and keeps it as the theme menu.
    void populateEditorThemeMenu(QMenu* menu);
    // Fills the kept theme menu again, if there is one.
    void refillEditorThemeMenu();

    // Recent documents, the Dock and status menus (AppDelegateMenus.cpp).
    // Refills a recent-documents menu: the files newest first, then "清除選單";
    // without any, one disabled "無最近開啟檔案".
    void populateRecentMenu(QMenu* menu);
    // The chosen recent item's file, through openDocument().
    void openRecentDocument(QAction* sender);
    // Forgets the recent documents (not the workspace) and refills the menus.
    void clearRecentDocuments();
    // Refills the Dock menu's recent submenu.
    void updateDockMenu();
    // Refills the Dock menu's and the main menu's recent submenus.
    void refreshRecentMenus();
    void dockNewTab();
    void dockNewWindow();
    // The status item in the tray, made once; nothing when the desktop has no tray.
    void setupMenuBarExtra();
    void rebuildStatusMenu(QMenu* menu);
    // A new tab in the active editor window, else a new window.
    void newDocumentOrTabFromMenuBar();
    void showAbout();

    // Macros (AppDelegateMacros.cpp).
    void toggleMacroRecording();
    // Plays the last macro into the key document window; tells the user when there is none.
    void playMacro();
    // Plays the saved macro the chosen item names; an unreadable file is set aside, once told.
    void playSavedMacro(QAction* sender);
    // Asks for a name and saves the last macro under it.
    void saveMacro();
    // Refills the saved-macros menu: one item per file, or one disabled "沒有已儲存的巨集".
    void populateSavedMacroMenu(QMenu* menu);

    // Preferences and themes (AppDelegatePreferences.cpp).
    // Shows the preferences window, made on first use and kept for the run.
    void openPreferences();
    // Brings the menus, window titles and window contents into the interface language.
    void languageDidChange();
    // Sets the undo limit (below 1: unlimited) of every document of every window.
    void applyUndoLimitToOpenDocuments(int limit);
    // The chosen theme-menu item: its theme, or following the system.
    void selectEditorTheme(QAction* sender);
    void openThemeEditor();
    void importEditorTheme();
    // Exports the editor theme in force.
    void exportEditorTheme();

    // Session, recovery and quit.
    void restoreSession();
    // The files the saved session holds, as it wrote them.
    QSet<QUrl> savedSessionFiles() const;
    // True when the session file or its settings copy was written.
    bool saveSession();
    void restoreAutosavedDocuments();
    // Launch: removes what saves killed halfway left next to the restored files,
    // and offers to put back the old contents of a file whose write in place was
    // interrupted.
    void recoverInterruptedSaves();
    // Asks about every modified document, in window and tab order; false when the
    // user cancelled or a save failed (the quit stops, everything stays open).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // The one quit path: the Quit command, the last window closing, the session
    // manager and SIGTERM all come here; the save question can stop it.
    void terminate();
    // Connects the quit sources above and what ends the event loop.
    void installQuitSources();
    bool isTerminating() const { return m_isTerminating; }
    // What ends the event loop once the quit went through; the program entry sets it.
    void setEndEventLoop(std::function<void()> end) { m_endEventLoop = std::move(end); }

    // The workspace folder and the start-up prompt.
    void applyWorkspace(const QUrl& url, EditorViewController& editor, bool showSidebar);
    void applyWorkspaceToAllWindows(const QUrl& url);
    void scheduleStartupWorkspacePrompt();
    void promptForStartupWorkspace(const QUrl& url);

    // Hands typing to the editor when the focus sits elsewhere in an editor window; once.
    void installKeyMonitor();

private:
    friend class AppEditorHost;  // an autosave asks for a session save

    // The key document window's editor when it has a text view.
    EditorViewController* keyWindowEditor() const;
    void openCompareFromCommandLineIfRequested(const QStringList& arguments);
    CompareWindowController& ensureCompareWindow();
    void reloadPreferencesThemes();
    void localizeWindow(QWidget* window);
    void rememberWorkspace(const QUrl& url);
    // The window showing a file (in any tab) brought forward with that tab
    // selected; its editor, or none when no window has the file.
    EditorViewController* showOpenDocument(const QUrl& url);
    // Whether a file may open as text: one a hex viewer shows comes forward
    // there, one that is not text gets the hex-viewer offer, a large one is
    // refused or asked about.
    bool passesOpenChecks(const QUrl& url);
    bool passesSizeLimits(const QUrl& url);
    // Saves the session once after the current event, however often it is asked.
    void scheduleSessionSave();
    // Keeps the saved session following the windows and their tabs: checked every
    // second, saved when a window or tab came, went or moved, so an abrupt end
    // loses no tab.
    void followSessionShape();
    QByteArray sessionShape() const;

    void windowDidBecomeKey(QWindow* window);
    void themeDidChange();

    QList<DocumentWindow*> m_windowControllers;
    QPointer<QMenu> m_mainRecentMenu;
    FindInFilesController* m_findInFilesController = nullptr;
    QList<HexViewerWindowController*> m_hexViewerControllers;
    CompareWindowController* m_compareWindowController = nullptr;
    std::shared_ptr<CompareHost> m_compareHost;
    std::optional<QUrl> m_currentWorkspaceURL;
    bool m_startupWorkspacePromptPending = false;
    bool m_externalOpenReceived = false;
    // A comparison the launch's command line asked for keeps the front until it
    // has had the keyboard once: the window manager may hand the keyboard to a
    // restored window after the comparison came up, and the activation that
    // follows must not raise that window over it.
    bool m_commandLineCompareKeepsFront = false;
    std::function<std::optional<QUrl>(const QUrl&)> m_startupWorkspacePromptHandlerForTesting;
    QPointer<QMenu> m_savedMacroMenu;
    QPointer<QMenu> m_editorThemeMenu;
    QSystemTrayIcon* m_statusItem = nullptr;
    std::function<void()> m_endEventLoop;
    std::unique_ptr<AppEditorHost> m_editorHost;
    std::unique_ptr<AppSidebarHost> m_sidebarHost;
    std::unique_ptr<AppPreferencesHost> m_preferencesHost;
    // Every window made here that is still alive, closed ones awaiting deletion
    // included: none may outlive the hosts above.
    QList<QPointer<DocumentWindow>> m_madeWindows;
    QObject* m_keyMonitor = nullptr;
    std::unique_ptr<QMenu> m_dockMenu;
    std::unique_ptr<QMenu> m_statusMenu;
    QList<QUrl> m_openRequests;
    bool m_isTerminating = false;
    bool m_isAskingToTerminate = false;
    bool m_sessionSaveScheduled = false;
    QByteArray m_savedSessionShape;  // sessionShape() at the last session save
};
