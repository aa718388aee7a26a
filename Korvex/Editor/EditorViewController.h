#pragma once

#include "EditorEvents.h"
#include "EditorScrollDelegate.h"

#include <Korvex/Documents/SessionState.h>

#include <Platform/Text/Storage/TextRange.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/Result.h>

#include <QDateTime>
#include <QImage>
#include <QHash>
#include <QSet>
#include <QList>
#include <QVarLengthArray>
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
class EditorAreaLayout;
class EditorChangeAnnouncer;
class EditorChrome;
class EditorDocumentReader;
class EditorHost;
class EditorPaneHost;
class EditorPaneTree;
class EditorWindowSession;
class EditorRootView;
class EditorSidebar;
class EditorSplitColumn;
class QMenu;
class EditorScroller;
class EditorTabStrip;
class EditorTextView;
class QKeyEvent;
class TextEncoding;
struct TextFile;

namespace Platform {
class Alert;
struct Error;
class TextStorage;
class UndoManager;
}

// The controller of one editor of a document window: the window's own or an
// extra pane's, the same class either way. It owns its text view and scrollers,
// shows one `Document` at a time, bounds the text view's scroll offsets (the
// view is exactly as large as the visible area and draws its text shifted),
// folds, saves and watches the files of its documents, and asks before a
// modified document is closed. The document and the text view share one text
// storage, so an edit never copies the text.
//
// What happens to its documents is announced through events() (EditorEvents);
// features are objects of their own, built by whoever makes the controller
// (EditorFeatures), that subscribe there instead of being called from here;
// what they show stands in the places of its chrome (chrome(): window bars,
// bars, bottom bar, side column, split column, status items), which its layout
// pass asks for their room, so it knows no feature by name. What makes an editor
// a window's rather than a pane's is only what is installed on it: a window's
// carries the window's frame (title, focus, appearance), status line, minimap,
// tab strip and sidebar, and makes its extra panes' editors, which its pane tree
// owns (panes()); its part of the saved session is its session's (session()).
// Main thread only; deferred work holds the controller weakly.
class EditorViewController : public QObject, public EditorScrollDelegate {
    Q_OBJECT
public:
    // `host` outlives this controller; its features reach the application
    // through it.
    explicit EditorViewController(EditorHost& host, QObject* parent = nullptr);
    ~EditorViewController() override;

    EditorHost& host() const { return m_host; }

    // ---- view tree
    // The root view, built on first use (loadView + buildUI).
    EditorRootView* view();
    bool isViewLoaded() const;
    void buildUI();
    void applyPreferences();
    void updateParagraphStyle();
    void bringChromeToFront();
    // The root view was shown in its window for the first time (the chrome's
    // viewShown: a window's frame or a pane's host takes it from there).
    void viewDidAppear();

    // ---- state: the switches are the flags alone; whoever sets one applies it.
    // Answers the close question instead of the user (true: go on closing).
    void setCloseConfirmationHandlerForTesting(std::function<bool(const Document&)> handler)
    {
        m_closeConfirmationHandlerForTesting = std::move(handler);
    }

    EditorScroller* editorScroller() const;
    // The scroller along the text's bottom edge; shown while lines do not wrap
    // and the widest one is wider than the text area.
    EditorScroller* horizontalScroller() const;
    bool isWordWrapEnabled() const { return m_isWordWrapEnabled; }
    void setWordWrapEnabled(bool enabled) { m_isWordWrapEnabled = enabled; }
    // The main text view (also textView() of the scroll delegate).
    EditorTextView* editorTextView() const;
    // The text views showing this editor's text: its own and, while the split
    // editor shows a second column of text, that one. Features that draw into the
    // text (colours, hints, labels, switches) go through these. Asked after every
    // keystroke, so it allocates nothing.
    using TextViews = QVarLengthArray<EditorTextView*, 2>;
    TextViews textViews() const;

    // Owned by the window chrome.
    EditorTabStrip* tabBarController() const { return m_tabBarController; }
    void setTabBarController(EditorTabStrip* strip) { m_tabBarController = strip; }
    bool sidebarIsVisible() const { return m_sidebarIsVisible; }
    // The flag alone, for a window whose sidebar is not built.
    void markSidebarVisible(bool visible) { m_sidebarIsVisible = visible; }
    double sidebarPreferredWidth() const { return m_sidebarPreferredWidth; }
    void setSidebarPreferredWidth(double width) { m_sidebarPreferredWidth = width; }
    // ---- sidebar (EditorViewControllerSidebar.cpp); installed by the window chrome
    EditorSidebar* sidebarController() const { return m_sidebarController; }
    void setSidebarController(EditorSidebar* sidebar) { m_sidebarController = sidebar; }
    void setSidebarVisible(bool visible);
    void toggleSidebarAction();
    // Sets the width by the sidebar's width rule, remembers it in "SidebarWidth"
    // and lays the editor area out again.
    void setSidebarWidth(double width);
    // The text view shows the folded display.
    bool foldsActive() const { return m_foldsActive; }
    bool showInlayHints() const { return m_showInlayHints; }
    void setShowInlayHints(bool show) { m_showInlayHints = show; }
    bool showCodeLens() const { return m_showCodeLens; }
    void setShowCodeLens(bool show) { m_showCodeLens = show; }
    // The height of the whole text in the view as the last layout measured or
    // estimated it (0: not measured since the text changed).
    double documentHeight() const { return cachedDocumentHeight; }
    // The window's views exist, and no session is being put back into them.
    bool isReadyForUser() const;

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
    // Puts the caret at the start of a 1-based line of the document (its last
    // line for a larger number); while folded, a line hidden by a fold puts it
    // on that fold's placeholder line.
    void goToLine(qsizetype line);
    void goToLine();
    // Whether the window shows only an untitled, unmodified, empty document.
    bool showsOnlyBlankDocument() const;

    // ---- layout and offset scrolling
    // The root view's layout (EditorAreaLayout) places the chrome, the text view
    // and its scrollers; showing or hiding a place's widget lays the area out
    // again by itself. This runs a pass now: for a change the layout cannot see
    // (a width, a ratio, the font, the panes, wrapping, the text's size) or
    // before reading the frames.
    void relayout() override;
    // The height above the text: the window's toolbar and tab strip and the features' bars.
    double chromeTopInset() const;
    void scrollerChanged();
    void horizontalScrollerChanged();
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
    // The status line is stale (the chrome's statusStale): whoever shows it
    // composes it once for everything that asked in this turn of the event loop.
    void updateStatusBar();
    // The shown document's name or modified mark may have changed
    // (EditorEvents::titleChanged): the window's title, tab or pane header follow.
    void updateWindowTitle();
    // The window property whose text, when set, follows the document's name in the title.
    static constexpr char windowSubtitleProperty[] = "windowSubtitle";
    // Asks for the keyboard focus back in the text unless something that types
    // has it (EditorEvents::focusRequested); a window's frame gives it.
    void focusEditorIfNeeded();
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
    // The features are built by EditorFeatureTable::install from its list; each is
    // found by its type (none: not installed), through EditorFeatures::of.
    void addFeature(QObject* feature);
    QObject* feature(const QMetaObject& type) const;
    // Reads the files this editor opens; handed in with its features. Without
    // one no file is opened.
    void setDocumentReader(EditorDocumentReader* reader);
    // The places of the window that the features fill (bars, columns, status items).
    EditorChrome& chrome() const { return *m_chrome; }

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
    // Save: writes the shown document over its own file after the checks below,
    // or asks where (saveAs()) when it has none to write.
    void saveDocument();
    void saveDocumentAs();
    void saveAs();
    // The save of a close or quit question, for any document of the window:
    // true when the document was written.
    bool persist(const std::shared_ptr<Document>& document);
    // Writes the document to `url`, a place the user chose in the save panel
    // (which asked before replacing a file there), and, on success, runs the one
    // follow-up of every save (the session's mark, the recovery copy and session
    // sidecar removed, the recent documents, the tab, title and status line, and
    // EditorEvents::documentSaved).
    Platform::Result<void> writeDocument(const std::shared_ptr<Document>& document, const QUrl& url);
    // What became of a write over a document's own file: saved, or why nothing
    // was written.
    enum class InPlaceSave {
        saved,
        // No file of its own to write over: untitled, not a local file, never
        // read (unreadable at launch), or already shown deleted. Saved only
        // where the user chooses.
        notInPlace,
        // Another program wrote or replaced the file since the document read or
        // wrote it, noticed or not, decided later or not.
        changedOutside,
        // Found at the write: the name now leads to another file through a link,
        // or no file is there any more (deleted, moved away). Neither the file a
        // link leads to nor the name is written unasked: only a place the user picks.
        replacedByLink,
        vanished,
        // The user did not want it written (or read the file again instead).
        declined,
    };
    // Every write over a document's own file, asking nothing: the check of what
    // it writes over and the write in one step (FileWriteCheck), so that only
    // the version the document last read or wrote is written over, or with
    // `overwriteChange` also another program's version the user agreed to write
    // over. On success the follow-up of every save runs, as for writeDocument().
    Platform::Result<InPlaceSave> writeInPlace(const std::shared_ptr<Document>& document, bool overwriteChange = false);
    // Save's write over the document's own file: writeInPlace(), asking first
    // whether to write over another program's version (again, should the file
    // change while the question is open). Never changedOutside; replacedByLink
    // and vanished are the caller's to answer (askToSaveElsewhere()).
    Platform::Result<InPlaceSave> saveInPlace(const std::shared_ptr<Document>& document);
    bool confirmClose(const Document& document);
    void prepareForWindowClose();
    void stopEditorWork();

    // ---- closed tabs and caches
    // Closes the selected tab; with one tab (or none) the window is asked to
    // close. While an extra pane has the focus, closes that pane's tab instead
    // (never the window) and focuses this editor. A window's command.
    void closeCurrentTabAction();
    // The clean-up after a tab left the strip.
    void tabDidClose(const std::shared_ptr<Document>& document);
    void releaseTransientDocumentCaches();
    void compactEditorStorageAfterClosingAll();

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

    // ---- panes and split editor: the tree owns them; these are the window's commands.
    // A window's editor's only: a pane's editor has no panes of its own.
    EditorPaneTree& panes() const
    {
        Q_ASSERT(m_panes);
        return *m_panes;
    }
    // The same tree as a feature filling the split column sees it.
    EditorSplitColumn& splitColumn() const;
    void menuSetPaneLayoutSingle();
    void menuSetPaneLayoutTwo();
    void menuSetPaneLayoutFour();
    void menuFocusNextPane();
    void menuToggleSplitEditor();
    void menuWidenSplit();
    void menuNarrowSplit();
    // A pane's editor lets go of its document and its view's history.
    void releasePaneEditorResources();
    // The document's tab and the pane headers showing it read its name and marks again.
    void syncTabForPane(const Document& document) { syncTab(document); }
    // Selects the document's tab, which shows it in the window's editor.
    void selectDocumentTab(const std::shared_ptr<Document>& document);

    // ---- folding (EditorViewControllerFolding.cpp): the folded display is a
    // storage of its own in the text view; the document keeps the full text and
    // its history, and the view's edit gate stays closed while folded.
    // The folded ranges of the full text while folded.
    const QList<Platform::TextRange>& foldedRanges() const { return m_foldedRanges; }
    // The language's fold ranges for a text and file extension.
    using FoldRangeProvider =
        std::function<std::vector<Platform::TextRange>(const QString& text, const QString& extension)>;
    const FoldRangeProvider& foldRangeProvider() const { return m_foldRangeProvider; }
    void setFoldRangeProvider(FoldRangeProvider provider) { m_foldRangeProvider = std::move(provider); }
    void menuToggleFoldBlock() { foldCurrentBlock(); }
    void menuUnfoldAll() { unfoldAllFolds(); }
    void foldCurrentBlock();
    void applyFoldedDisplay(const QString& original, const QList<Platform::TextRange>& ranges, qsizetype caretOriginal);
    void restoreFolds(const QList<Platform::TextRange>& ranges);
    void unfoldAllFolds();
    // The full text's offset of an offset in the shown text (they differ while folded).
    qsizetype fullTextOffset(qsizetype shown) const;
    // The shown text's offset of an offset in the full text: an offset hidden by
    // a fold is its placeholder's start.
    qsizetype shownTextOffset(qsizetype full) const;

    // ---- window session: the window's part of the saved session.
    // A pane's editor shares its window's: which files could not be read (and so
    // are never written in place) holds for every view of the window.
    EditorWindowSession& session() const { return *m_session; }
    // Makes this the editor of an extra pane of `window`'s window, before its
    // view is loaded: it shares the window's session and has no panes or split
    // editor of its own (the window's pane tree holds it).
    void joinWindowAsPane(EditorViewController& window);

private:
    std::function<bool(const Document&)> m_closeConfirmationHandlerForTesting;
    QPointer<EditorScroller> m_editorScroller;
    QPointer<EditorScroller> m_horizontalScroller;
    bool m_isWordWrapEnabled = true;
    EditorTabStrip* m_tabBarController = nullptr;
    bool m_sidebarIsVisible = false;
    double m_sidebarPreferredWidth = 250;
    EditorSidebar* m_sidebarController = nullptr;
    bool m_foldsActive = false;
    bool m_showInlayHints = true;
    bool m_showCodeLens = true;
    QList<Platform::TextRange> m_foldedRanges;
    FoldRangeProvider m_foldRangeProvider;

    bool isUIBuilt = false;
    // Set while the view gets new text without an edit (a document shown, a
    // fold): the view's change and selection reports are not the user's.
    bool isApplyingText = false;
    // Set while a document's text, caret and offset are put into the view from
    // what it stored: its selection is not written back and no caret is chased.
    bool isProgrammaticUpdate = false;
    double cachedDocumentHeight = 0;
    double configuredContainerWidth = 0;
    std::optional<QString> foldedOriginalText;
    QList<qsizetype> foldDisplayToOriginal;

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
    // The follow-up of a successful write; `renamed`: the document's file changed with it.
    void didSave(const std::shared_ptr<Document>& document, bool renamed);
    // Asked before a save writes over a file another program changed: true to
    // write over it; otherwise nothing is written (the file was read again into
    // the document, or the save was called off).
    bool confirmWritingOverOutsideChange(const std::shared_ptr<Document>& document);
    // Asked when a save finds the document's file replaced by a link or gone
    // (`why`): true when the user wants it saved to a place chosen in the panel.
    bool askToSaveElsewhere(const Document& document, InPlaceSave why);
    // The panel of a save under a new name, application-modal, and the write to
    // the place chosen: true when the document was written.
    bool saveToChosenPlace(const std::shared_ptr<Document>& document);
    void showError(const Platform::Error& error);
    QWidget* window() const;
    void syncTab(const Document& document);
    // The extra panes' hosts and the split editor's text view (none in a pane's editor).
    QList<std::shared_ptr<EditorPaneHost>> paneHosts() const;
    EditorTextView* splitTextView() const;

    void setFoldedDisplayFlag(bool folded);
    // The controller's own follow-up of an edit, as a subscriber of textChanged.
    void followEdit();
    // Moves the text views' labels with an edit or a caret move that needed no layout.
    void followTextInLabels();
    void raiseSidebar();
    // Shows the folded display or the document's own storage in the text views.
    void showFoldStorage(const std::shared_ptr<Platform::TextStorage>& storage, qsizetype caret);
    std::shared_ptr<Platform::TextStorage> m_foldedStorage;
    // The scroll range, told by the area's layout after it placed the text view:
    // the text container's width, the text's height, the offsets kept within
    // both and the scrollers' knobs.
    friend class EditorAreaLayout;
    QPointer<EditorAreaLayout> m_areaLayout;
    void updateScrollRange();
    // Tells the features when the layout moved the text offsets.
    void announceScrollIfMoved();
    QPointF m_announcedOffset;

    EditorHost& m_host;
    // Before the pane tree, so that the panes' editors, which may share it, go first.
    std::unique_ptr<EditorWindowSession> m_ownSession;
    EditorWindowSession* m_session = nullptr;
    std::unique_ptr<EditorPaneTree> m_panes;
    QPointer<EditorRootView> m_view;
    QPointer<EditorTextView> m_textView;
    std::shared_ptr<Document> m_document;
    bool m_didAppear = false;
    EditorEvents* m_events = nullptr;
    QHash<const QMetaObject*, QObject*> m_features;
    QPointer<EditorDocumentReader> m_reader;
    EditorChangeAnnouncer* m_changes = nullptr;
    EditorChrome* m_chrome = nullptr;
};
