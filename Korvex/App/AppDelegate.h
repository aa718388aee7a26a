#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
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

class CompareHost;
class CompareWindowController;
class DocumentWindow;
class FindInFilesController;
class HexViewerWindowController;
class LSPDiagnostic;

// Everything application-wide: the document windows, the workspace folder, the
// compare, hex-viewer and find-in-files windows, the menus it fills, the status
// item, the key monitor and the per-file diagnostics. Exactly one instance is the
// application's delegate; the runners reach it through shared(). Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // One stored diagnostic of a file with its 1-based line and UTF-16 column.
    struct CachedDiagnostic {
        std::shared_ptr<const LSPDiagnostic> diagnostic;
        int line = 0;
        int column = 0;
    };

    // A plain delegate owns no window and is not the application's delegate.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application's delegate, none before the program entry made one.
    static AppDelegate* shared();
    // Makes this the application's delegate, the one shared() answers.
    void becomeApplicationDelegate();

    // Fields, in the order other parts of the program know them.
    QList<DocumentWindow*> windowControllers;  // document windows in creation order
    QObject* keyMonitor = nullptr;
    QPointer<QMenu> mainRecentMenu;
    FindInFilesController* findInFilesController = nullptr;
    QList<HexViewerWindowController*> hexViewerControllers;
    CompareWindowController* compareWindowController = nullptr;
    std::shared_ptr<CompareHost> compareHost;
    std::optional<QUrl> currentWorkspaceURL;
    bool startupWorkspacePromptPending = false;
    bool externalOpenReceived = false;
    std::function<std::optional<QUrl>(const QUrl&)> startupWorkspacePromptHandlerForTesting;
    QPointer<QMenu> savedMacroMenu;
    QPointer<QMenu> editorThemeMenu;
    QSystemTrayIcon* statusItem = nullptr;
    QHash<QUrl, QList<CachedDiagnostic>> diagnosticCache;
    QMenu* dockMenu();  // created on first use

    // Launch and activation.
    void registerDefaults();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void activateMainWindow();

    // Requests from outside. A later launch hands over its whole argument list:
    // its files, folders and links open here, "--compare" opens the compare window,
    // and a bare launch counts as a reopen.
    void handleForwardedArguments(const QStringList& arguments);
    // Opens the files, folders and "korvex:" links of an argument list; false when
    // it named none.
    bool openItemsFromArguments(const QStringList& arguments);
    // The system's open-documents request.
    void applicationOpenURLs(const QList<QUrl>& urls);
    void openExternalURLs(const QList<QUrl>& urls, bool newWindow);
    // A "korvex:" link handed to the application.
    void handleGetURLEvent(const QString& urlString);
    void openDocument(const QUrl& url);
    // Opens a file (through openDocument) and puts the caret at a 1-based line.
    void openFile(const QString& path, int line);
    // A new document window whose editor loads the file.
    void openInNewWindow(const QUrl& url);
    // Everything openDocument() was asked to open, in order.
    QList<QUrl> openRequestsForTesting() const { return m_openRequests; }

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
    // Asked at quit: false when the compare window holds unsaved changes and the
    // user did not let them go (the quit stops).
    bool confirmCompareBeforeQuit();

    // Windows and menus.
    DocumentWindow* createNewDocumentWindow();
    void updateDockMenu();
    void populateEditorThemeMenu(QMenu* menu);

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

private:
    // Refuses files above 250 MB and asks before opening one above 30 MB.
    bool confirmFileSize(const QFileInfo& file);
    void runOpenPanel();
    void restoreSession();
    void installKeyMonitor();
    void setupMenuBarExtra();
    void restoreAutosavedDocuments();
    void openCompareFromCommandLineIfRequested(const QStringList& arguments);
    void scheduleStartupWorkspacePrompt();
    void reloadPreferencesThemes();
    void installPreferencesHooks();
    void localizeWindow(QWidget* window);

    void windowDidBecomeKey(QWindow* window);
    void themeDidChange();
    void windowWillClose(DocumentWindow* window);

    std::unique_ptr<QMenu> m_dockMenu;
    QList<QUrl> m_openRequests;
};
