#pragma once

#include "EditorAutoSave.h"
#include "EditorEvents.h"
#include "EditorPaneLayout.h"
#include "EditorScrollDelegate.h"
#include "PaneHeaderView.h"
#include "SplitDividerView.h"

#include <Korvex/Documents/SessionState.h>

#include <Platform/Text/Storage/TextRange.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/Result.h>

#include <QDateTime>
#include <QImage>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Document;
struct EditorTheme;
class EditorChangeAnnouncer;
class EditorClosedTabsFeature;
class EditorFileOpener;
class EditorFileWatchFeature;
class EditorFindFeature;
class EditorLanguageFeature;
class EditorLanguageEdits;
class EditorMarkdownMode;
class EditorHighlightFeature;
class EditorMinimapFeature;
class EditorPaneHost;
class EditorRootView;
class EditorSidebar;
class QMenu;
class EditorScroller;
class EditorTabStrip;
class EditorTextView;
class QKeyEvent;
class StatusBarTextView;
class TextEncoding;
struct TextFile;

namespace Platform {
class Alert;
struct Error;
class TextStorage;
class UndoManager;
}

// The controller of one document window: it owns the window's editor text view,
// the editor scroller and the status bar, shows one `Document` at a time, bounds
// the text view's scroll offsets (the view is exactly as large as the visible
// area and draws its text shifted), saves and watches the files of its documents,
// and asks before a modified document is closed. The document and the text view
// share one text storage, so an edit never copies the text.
//
// What happens to its documents is announced through events() (EditorEvents);
// features such as autosave are objects of their own that subscribe there
// instead of being called from here. Main thread only; deferred work holds the
// controller weakly.
class EditorViewController : public QObject, public EditorScrollDelegate {
    Q_OBJECT
public:
    explicit EditorViewController(QObject* parent = nullptr);
    ~EditorViewController() override;

    // ---- view tree
    // The root view, built on first use (loadView + buildUI).
    EditorRootView* view();
    bool isViewLoaded() const;
    void buildUI();
    void applyPreferences();
    void updateParagraphStyle();
    void bringChromeToFront();
    // The root view was resized.
    void viewDidLayout();
    // The root view was shown in its window for the first time.
    void viewDidAppear();

    // ---- fields
    bool isPaneMode = false;
    std::function<void()> paneModeOnStateChange;
    std::function<bool(const Document&)> closeConfirmationHandlerForTesting;

    QPointer<EditorScroller> editorScroller;
    bool isWordWrapEnabled = true;
    // The main text view (also textView() of the scroll delegate).
    EditorTextView* editorTextView() const;

    EditorTabStrip* tabBarController = nullptr;  // owned by the window chrome
    bool sidebarIsVisible = false;
    double sidebarPreferredWidth = 250;
    // ---- sidebar (EditorViewControllerSidebar.cpp); installed by the window chrome
    EditorSidebar* sidebarController = nullptr;
    void setSidebarVisible(bool visible);
    void toggleSidebarAction();
    // Sets the width by the sidebar's width rule, remembers it in "SidebarWidth"
    // and lays the editor area out again.
    void setSidebarWidth(double width);
    QPointer<StatusBarTextView> statusBarTextView;
    bool isStatusBarVisible = true;
    static constexpr double statusBarHeight = 22;
    bool isMinimapVisible = false;
    bool foldsActive = false;
    bool isSplitVisible = false;
    double splitRatio = 0.5;
    bool showInlayHints = true;
    bool showCodeLens = true;
    // The height of the whole text in the view as the last layout measured or
    // estimated it (0: not measured since the text changed).
    double documentHeight() const { return cachedDocumentHeight; }
    // The window's views exist, and no session is being put back into them.
    bool isReadyForUser() const { return isUIBuilt && !isRestoringSession; }

    // ---- the shown document
    const std::shared_ptr<Document>& document() const { return m_document; }
    // Showing another document object (or none) runs documentDidChange().
    void setDocument(std::shared_ptr<Document> document);
    // The documents of the window: the tab strip's, or the shown one alone.
    QList<std::shared_ptr<Document>> windowDocuments() const;

    void switchToDocument(const std::shared_ptr<Document>& document);
    void documentDidChange();
    // Whether the caller already made sure that the editor opens the file.
    enum class OpenCheck { needed, done };
    // Opens a file in a tab of its own (or shows its open tab); a large file is
    // read off the interface thread and its tab comes when it was read.
    void openDocumentInTab(const QUrl& url, OpenCheck check = OpenCheck::needed);
    // Reads a file into the shown document (beside it when that has unsaved edits).
    void openDocument(const QUrl& url, OpenCheck check = OpenCheck::needed);
    // A new blank tab, shown and focused in this editor even when an extra pane had the focus.
    void newTabAction();
    void ensureInitialTab();
    void displayGeneratedContent(const QString& text, const QString& name);
    void applyUndoLimit(int levels);
    Platform::UndoManager* currentUndoManager() const;
    void goToLine(qsizetype line);
    void goToLine();
    // Whether the window shows only an untitled, unmodified, empty document.
    bool showsOnlyBlankDocument() const;

    // ---- layout and offset scrolling
    void layoutBareEditor(bool recomputeHeight) override;
    double chromeTopInset() const;
    void scrollerChanged();
    void ensureCaretVisible();
    QRectF caretViewRect(qsizetype offset);
    // The visible characters, widened by `expandedBy` on both sides within the text.
    Platform::TextRange editorVisibleCharacterRange(qsizetype expandedBy);
    // Replaces the text of the view without undo.
    void applyEditorText(const QString& text);
    // Shows a storage (a document's) in the view, without undo.
    void applyEditorStorage(const std::shared_ptr<Platform::TextStorage>& storage);
    void rebuildTextViewForDisplay();

    // ---- status bar, title, focus, edit dispatch
    // The status line is stale: it is composed once for everything that asked in
    // this turn of the event loop, or at once when the bar is read.
    void updateStatusBar();
    void updateWindowTitle();
    // The window property whose text, when set, follows the document's name in the title.
    static constexpr char windowSubtitleProperty[] = "windowSubtitle";
    void focusEditorIfNeeded();
    // A key press the window's focused view did not take: without Ctrl, Alt or Meta
    // it is typed into the text view (true: consumed); otherwise it is left alone.
    bool handleUnfocusedKeyDown(QKeyEvent* event);
    // The shown document's text was edited (by anyone): announced to the
    // subscribers as EditorEvents::textChanged, unless it was text put in by the
    // program; while folded, the fold ends instead.
    void textDidChange(const Platform::TextChange& change);
    void selectionDidChange();
    bool handleEditorLink(const QUrl& url);
    void zoomInAction();
    void zoomOutAction();
    void updateFontSize(double size);
    static QString languageDisplayName(const QString& extension);
    QString documentExtension() const;

    // ---- events and features
    // What happens to this editor's documents, for the features that follow it.
    EditorEvents* events() const { return m_events; }
    EditorAutoSave& autoSave() const { return *m_autoSave; }
    EditorFindFeature& find() const { return *m_find; }
    EditorLanguageFeature& language() const { return *m_language; }
    EditorLanguageEdits& languageEdits() const { return *m_languageEdits; }
    EditorMarkdownMode& markdown() const { return *m_markdown; }
    EditorMinimapFeature& minimap() const { return *m_minimap; }
    EditorHighlightFeature& highlighting() const { return *m_highlight; }
    EditorFileWatchFeature& fileWatching() const { return *m_fileWatch; }
    EditorClosedTabsFeature& closedTabs() const { return *m_closedTabs; }
    EditorFileOpener& opener() const { return *m_opener; }

    // ---- changes on disk
    void reloadSilently(const std::shared_ptr<Document>& document, const QDateTime& date);
    // Colours again every view of this window that shows `document`, after its file was read again.
    void recolourViewsOf(const std::shared_ptr<Document>& document);
    // Reads the file again decoded with `encoding`, asking first when that
    // would lose unsaved edits.
    void reloadActiveDocument(const TextEncoding& encoding);
    void menuReloadDocument();
    // Asks modally to this window alone when it is shown, else to the application;
    // returns the answer either way.
    int ask(Platform::Alert& alert);
    bool isKeyWindow() const;

    // ---- saving and closing
    void saveDocument();
    void saveDocumentAs();
    void saveAs();
    bool persist(const std::shared_ptr<Document>& document);
    bool confirmClose(const Document& document);
    void prepareForWindowClose();
    void stopEditorWork();

    // ---- closed tabs and caches
    // Closes the selected tab; with one tab (or none) the window is asked to
    // close. While an extra pane has the focus, closes that pane's tab instead
    // (never the window) and focuses this editor; a pane's own editor does nothing.
    void closeCurrentTabAction();
    // The clean-up after a tab left the strip.
    void tabDidClose(const std::shared_ptr<Document>& document);
    void releaseTransientDocumentCaches();
    void compactEditorStorageAfterClosingAll();
    // No tree-sitter colours, no find highlights and no minimap picture are kept.
    bool transientCachesEmptyForTesting() const;

    // ---- theme
    // Pushes a theme's colours into the views of the window.
    void applyTheme(const EditorTheme& theme);
    // The editor theme in force.
    static const EditorTheme& resolvedEditorTheme();

    // ---- EditorScrollDelegate
    // The vertical offset of the text in points, and the horizontal one while lines
    // do not wrap: the main text view's own offsets, read and set through it; a
    // layout bounds them.
    double textScrollOffset() const override;
    void setTextScrollOffset(double offset) override;
    double horizontalOffset() const override;
    void setHorizontalOffset(double offset) override;
    Platform::TextView* textView() const override;
    void setDocumentScrollPosition(QPointF position) override;
    void scheduleSyntaxHighlight() override;

    // ---- bookmarks and Markdown
    void refreshBookmarkHighlights();
    bool isMarkdownDocument() const;

    // ---- pane layouts (EditorViewControllerPanes.cpp): the window's own editor
    // is the primary pane; each extra pane is a host with a child editor in
    // pane mode. A document is shown by at most one pane.
    EditorPaneLayout paneLayout = EditorPaneLayout::single;
    QList<std::shared_ptr<EditorPaneHost>> paneHosts;
    QPointer<PaneHeaderView> primaryPaneHeader;
    void setPaneLayout(EditorPaneLayout layout);
    void menuSetPaneLayoutSingle() { setPaneLayout(EditorPaneLayout::single); }
    void menuSetPaneLayoutTwo() { setPaneLayout(EditorPaneLayout::two); }
    void menuSetPaneLayoutFour() { setPaneLayout(EditorPaneLayout::four); }
    void menuFocusNextPane();
    // The grid cells (origin bottom left); none in the single layout, with the
    // split shown or in preview-only mode.
    std::optional<PaneLayouts::GridFrames> paneGridFrames() const;
    void layoutPaneHosts(const QList<QRectF>& frames, std::optional<QRectF> primaryFrame);
    // The window's documents a pane may show (none: the primary pane), in tab order.
    QList<std::shared_ptr<Document>> availableDocuments(const EditorPaneHost* host) const;
    void discardPaneEditors();
    void releasePaneEditorResources();
    void restoreEditorFocusAfterPaneRemoval(QWidget* previous);
    // The pane editors shown by the layout, after this one.
    QList<EditorViewController*> shownPaneEditors() const;
    // The editor whose text view has the keyboard focus (this one when no pane's
    // has it): where editing commands such as folding go.
    EditorViewController* focusedPaneEditor();
    void syncTabForPane(const Document& document) { syncTab(document); }

    // ---- pane headers and document menus (EditorViewControllerPaneMenus.cpp)
    PaneHeaderView* ensurePrimaryPaneHeader();
    // The document menu of a pane (none: the primary pane); none in pane mode.
    QMenu* makePaneDocumentMenu(EditorPaneHost* host);
    void popUpPaneDocumentMenu(EditorPaneHost* host);
    // A choice of a pane menu: a document, or none for "開啟檔案…".
    void paneMenuItemSelected(EditorPaneHost* host, const std::shared_ptr<Document>& document);
    void openFileInPane(EditorPaneHost* host);
    // Selects the document's tab, which shows it in the window's editor.
    void selectDocumentTab(const std::shared_ptr<Document>& document);

    // ---- split editor (EditorViewControllerSplit.cpp)
    QPointer<EditorTextView> splitTextView;
    QPointer<SplitDividerView> splitDivider;
    void menuToggleSplitEditor();
    void createSplitEditor();
    void removeSplitEditor();
    // The divider between the split slot's two columns, made on first use.
    void ensureSplitDivider();
    void menuWidenSplit();
    void menuNarrowSplit();
    void dragSplitDivider(double delta);
    // The editor area's width: the view less scroller, sidebar and minimap.
    double editorAreaWidth() const;

    // ---- folding (EditorViewControllerFolding.cpp): the folded display is a
    // storage of its own in the text view; the document keeps the full text and
    // its history, and the view's edit gate stays closed while folded.
    QList<Platform::TextRange> foldedRanges;
    QList<Platform::TextRange> restoreFoldRanges;
    bool restoreSplitVisible = false;
    // The language's fold ranges for a text and file extension.
    std::function<std::vector<Platform::TextRange>(const QString& text, const QString& extension)> foldRangeProvider;
    void menuToggleFoldBlock() { foldCurrentBlock(); }
    void menuUnfoldAll() { unfoldAllFolds(); }
    void foldCurrentBlock();
    void applyFoldedDisplay(const QString& original, const QList<Platform::TextRange>& ranges, qsizetype caretOriginal);
    void restoreFolds(const QList<Platform::TextRange>& ranges);
    void unfoldAllFolds();
    void restoreSplitAndFoldState();
    void scheduleRestoreSplitAndFoldState();

    // ---- window session (EditorViewControllerSession.cpp)
    // Untitled texts up to this many UTF-8 bytes are kept inside the session.
    static constexpr qsizetype inlineSessionTextLimit = 262144;
    // The window's tabs and view state for the saved session; an untitled text
    // above that limit goes to a sidecar file (written here) instead.
    SessionState::WindowState captureSession();
    // Replaces the window's tabs and view state with a saved window's. Files are
    // read again from disk; an unreadable one keeps its tab, empty and unloaded.
    void applySession(const SessionState::WindowState& state);
    bool isUnloaded(const Document& document) const;
    void markLoaded(const Document& document);

private:
    // Whether the focused widget is one that types: a text view, a text field or
    // the editable Markdown page. Keys there are left where they are.
    bool takesTypedText(const QWidget* focused) const;

    bool isRestoringSession = false;
    bool isUIBuilt = false;
    bool isApplyingText = false;
    bool isProgrammaticUpdate = false;
    double cachedDocumentHeight = 0;
    double configuredContainerWidth = 0;
    bool isLayingOut = false;
    // Set while an edit or a caret move is followed up: what it changed repaints
    // itself (the edited rows, highlights, labels, a scroll), so the layout pass
    // does not repaint the whole text view on every keystroke.
    int relayoutAfterEditDepth = 0;
    double restoreSplitRatio = 0.5;
    std::optional<QString> foldedOriginalText;
    QList<qsizetype> foldDisplayToOriginal;
    // Documents whose file could not be read at restore: shown empty, never
    // written in place (nor autosaved) until a read succeeds.
    QSet<QUuid> unloadedDocuments;

    void loadView();
    void setupTextView();
    void configureTextView();
    void setupLineNumbers();
    void setupBindings();
    void installDocumentUndoManager();
    // Puts new text into the view without undo and without edit dispatch.
    void swapText(const std::function<void()>& swap);
    // After the shown document's whole text was read again: its error shown, or the
    // text shown from its start.
    void showDocumentReadAgain(const Platform::Result<void>& read);
    // Unsaved edits are lost by reading the file again: asks first (true: go on).
    bool confirmReloadDiscardingEdits();
    // Grants access to a file and tells whether the editor opens it (the shell
    // offers the hex viewer for one it does not).
    bool grantAndCheck(const QUrl& url);
    // A new tab for a file, read first; an unreadable file adds nothing.
    void addTabReadFrom(const QUrl& url);
    void addTabWith(const QUrl& url, Platform::Result<TextFile> file);
    bool writeDocument(const std::shared_ptr<Document>& document, const QUrl& url, bool showError);
    void afterSuccessfulWrite(const std::shared_ptr<Document>& document);
    void showError(const Platform::Error& error);
    QWidget* window() const;
    void syncTab(const Document& document);

    void layoutSplitAndMinimap(double S, double B, double E, double V, bool grid);
    void setFoldedDisplayFlag(bool folded);
    void layoutSidebar(double width, double bottom, double height);
    // The status line from the focused pane's state and what the features offer.
    void composeStatusBar();
    // The controller's own follow-up of an edit, as a subscriber of textChanged.
    void followEdit();
    // Moves the text views' labels with an edit or a caret move that needed no layout.
    void followTextInLabels();
    void raiseSidebar();
    // Shows the folded display or the document's own storage in the text views.
    void showFoldStorage(const std::shared_ptr<Platform::TextStorage>& storage, qsizetype caret);
    void tellAboutUnreadableFiles(const QStringList& names);
    std::shared_ptr<Platform::TextStorage> m_foldedStorage;
    // Tells the features when the layout moved the text offsets.
    void announceScrollIfMoved();
    QPointF m_announcedOffset;

    QPointer<EditorRootView> m_view;
    QPointer<EditorTextView> m_textView;
    std::shared_ptr<Document> m_document;
    bool m_didAppear = false;
    EditorEvents* m_events = nullptr;
    EditorChangeAnnouncer* m_changes = nullptr;
    EditorAutoSave* m_autoSave = nullptr;
    EditorFindFeature* m_find = nullptr;
    EditorLanguageFeature* m_language = nullptr;
    EditorLanguageEdits* m_languageEdits = nullptr;
    EditorMarkdownMode* m_markdown = nullptr;
    EditorMinimapFeature* m_minimap = nullptr;
    EditorHighlightFeature* m_highlight = nullptr;
    EditorFileWatchFeature* m_fileWatch = nullptr;
    EditorClosedTabsFeature* m_closedTabs = nullptr;
    EditorFileOpener* m_opener = nullptr;
};
