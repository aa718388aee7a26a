#pragma once

#include <Korvex/Editing/MarkdownDisplayMode.h>
#include <Korvex/Editing/MarkdownFormatting.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewSparePane.h>

#include <Platform/Foundation/Dispatch.h>

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class CommandRegistry;
class Document;
class EditorSplitColumn;
class EditorTextView;
struct EditorTheme;
class EditorViewController;
class MarkdownPreviewController;
class MarkdownToolbarView;

// The Markdown mode of one editor window: the Markdown toolbar above a Markdown
// document, the live preview in the split slot (beside the text, instead of it,
// or as an editable page whose edits come back as one undoable edit), clicks in
// the page selecting their source, and the formatting commands. Follows the
// editor through its events; its toolbar is one of the editor's top bars (over
// the editor area) and its preview fills the split column (EditorChrome), so the
// editor never asks it anything. A window's editor only, a child of it; export
// and printing, which panes have too, are EditorMarkdownDocument's.
class EditorMarkdownMode : public QObject {
    Q_OBJECT
public:
    static constexpr double toolbarHeight = 30;
    static constexpr double refreshDelay = 0.15;
    static constexpr double scrollSyncDelay = 0.04;

    explicit EditorMarkdownMode(EditorViewController& editor);
    ~EditorMarkdownMode() override;

    // Registers the display-mode and formatting commands (the flat toolbar's
    // preview button is the toolbar's, which calls toolbarPreview()). Sent while
    // a pane has the focus they leave the window's display as it is; the page's
    // settings still change.
    static void registerCommands(CommandRegistry& registry);

    // ---- state
    MarkdownDisplayState state() const { return m_state; }
    MarkdownPreviewController* preview() const;
    MarkdownToolbarView* toolbar() const;
    // True only while an edit that came from the page is applied.
    bool isApplyingPreviewEdit() const { return m_applyingPreviewEdit; }

    // ---- the mode's operations
    void showMarkdownPreview(MarkdownPreviewMode mode);
    // Creates the preview in the split slot (a refresh when it exists); false
    // when there is none afterwards.
    bool createMarkdownPreview();
    // The split slot is removed: the preview goes, both mode flags reset.
    void closePreview();
    void updateMarkdownUI();
    void scheduleMarkdownPreviewUpdate();
    void updateMarkdownPreview();
    void autoOpenMarkdownPreviewIfNeeded();
    // The toolbar's and the formatting menu's one entry.
    void applyMarkdownAction(const QString& name);
    void togglePreviewOnly();
    void toggleEditablePreview();
    // The flat toolbar's preview button: always the split preview.
    void toolbarPreview();

    // ---- coming back from the page
    // The page's source, applied to the text when the page shows the shown
    // document; the page is then shown anew (in place) from the text.
    void markdownChangedInPage(const QString& markdown);
    // Every key the editable page took reaches the text now, before what
    // follows (a save, a tab switch, a close, a quit) reads the text: the page
    // posts its source once more and this waits until it has come in.
    void takePageInput();
    void revealMarkdownSource(const QString& clicked);
    // The page's text as one minimal, undoable edit of the view's text.
    static void applyMarkdownFromPreview(const QString& markdown, EditorTextView& view);

    // The dialogs' answers (they run through the alert, whose test hook may answer).
    static std::optional<QString> askForMarkdownURL();
    static std::optional<MarkdownFormatting::TableSize> askForTableSize();

    // What a render of `markdown` for this window is made of: base folder, the
    // settings, the theme and code colouring.
    MarkdownRenderRequest renderRequest(const QString& markdown, bool themed) const;
    // What the page takes of an editor theme.
    static MarkdownPageTheme pageTheme(const EditorTheme& theme);

private:
    // ---- its places in the editor's chrome
    // Whether `focused` sits in the editable page: what the user types there is
    // the page's own, not the text view's.
    bool editablePageHolds(const QWidget* focused) const;
    // takePageInput() for the document the page shows, whose text the view holds.
    void takeInputOfPage();
    void layoutToolbar(const QRect& frame);
    // The view in the split slot's second column, or none.
    QWidget* previewView() const;
    // The page fills the editor area: the text column gets no width.
    bool hidesText() const;
    // Every layout pass: the page follows the text's scroll position shortly after.
    void scheduleScrollSync(double maxOffset);
    // Made with the window editor's view tree.
    void setupMarkdownToolbar();
    void fillChrome();

    // Follows an edit of the text.
    void textDidChange();
    bool isMarkdown() const;
    EditorTextView* textView() const;
    // Puts a display state in force: text view shown and editable or not.
    void applyState(MarkdownDisplayState state);
    void removeSplitSlot(bool rememberClosed);
    void applySwitch(MarkdownDisplayTransition (*toggle)(MarkdownDisplayState, bool));
    // A Markdown document shown without its preview keeps a spare pane of the
    // preview library warm (made once the window is idle), so that asking for
    // the preview does not wait for the web engine to start.
    void claimSparePaneWhileUseful();

    EditorViewController& m_editor;
    // The window's split column and pane layout: all the mode asks of its panes.
    EditorSplitColumn& m_splitColumn;
    MarkdownDisplayState m_state;
    QPointer<MarkdownPreviewController> m_preview;
    QPointer<MarkdownToolbarView> m_toolbar;
    bool m_applyingPreviewEdit = false;
    // The document the page was last rendered from; the page's edits reach
    // only that document's text.
    std::weak_ptr<Document> m_pageDocument;
    // While takePageInput() waits: the sources that came in meanwhile.
    QStringList* m_takenPageInput = nullptr;
    bool m_takingPageInput = false;
    static constexpr int pageInputWaitMs = 2000;
    Platform::Dispatch::WorkItemPtr m_refreshWorkItem;
    Platform::Dispatch::WorkItemPtr m_scrollWorkItem;
    MarkdownPreviewSparePane::Claim m_spareClaim;
};
