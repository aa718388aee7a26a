#pragma once

#include <Korvex/Search/DocumentFindController.h>

#include <QObject>
#include <QPointer>

#include <memory>

class CommandRegistry;
class EditorViewController;
class EditorTextView;
class FindAllResultsController;
class FindBarView;
class FindPanelController;
class QWidget;
namespace Platform {
class TextView;
}

// Find and replace in the document an editor shows: owns the editor's find bar,
// its find controller (searches, cache, in-selection scope) and its find-all
// panel, and paints the matches into the text view's overlay layers. Its bar is
// the first of the editor's top bars (EditorChrome), over the window's width. It learns
// of edits, document switches and cache releases through the calls below, which
// it follows through the editor's events; it never reaches into the editor's
// fields. A child of its editor.
class EditorFindFeature : public QObject, public DocumentFindHost {
    Q_OBJECT
public:
    explicit EditorFindFeature(EditorViewController& editor);
    ~EditorFindFeature() override;

    static constexpr int barHeight = 36;

    // The bar, made hidden with the editor's view tree; none before that exists.
    FindBarView* findBarView();
    DocumentFindController& findController() { return *m_controller; }
    FindAllResultsController* findAllController() const;
    FindPanelController& findPanel();
    bool isFindBarVisible() const;
    // The height its bar takes above the text.
    double reservedHeight() const { return isFindBarVisible() ? barHeight : 0; }

    // ---- commands
    void showFind(bool replace);
    void hideFindPanel();
    void findWithSelection();
    // Next and previous from a menu or key: the bar opens first when hidden.
    void findNext() { openAndFind(true); }
    void findPrevious() { openAndFind(false); }
    void showFindAllResults();

    // Puts `text` in place of the whole text of `view` as one undo step (a
    // replace in files landing in an open tab, a workspace edit); the caret
    // ends where the selection began, or at the end when the text got shorter.
    // Uses none of the find state.
    static void applyReplacement(const QString& text, Platform::TextView& view);

    // Registers the find commands (receiver: the focused editor).
    static void registerCommands(CommandRegistry& registry);

    // ---- editor events
    void textDidChange();
    void documentDidChange();
    void cachesReleased();

    // ---- DocumentFindHost
    std::shared_ptr<Platform::TextStorage> findStorage() const override;
    Platform::UndoManager* findUndoManager() const override;
    Platform::TextRange findSelection() const override;
    void selectFoundRange(Platform::TextRange range) override;
    std::optional<FindInputs> findInputs() const override;
    bool isFindBarShown() const override { return isFindBarVisible(); }
    void findStateChanged() override;
    void switchInSelectionOff() override;
    void findHistoryChanged() override;
    void beep() override;
    void unfoldForReplace() override;
    void replaceText(Platform::TextRange range, const QString& text) override;
    void replaceTexts(const std::vector<Platform::UndoableEdit::Edit>& edits) override;

private:
    void openAndFind(bool forward);
    void wireBar();
    void paintFindHighlights();
    void presentFindAll(const FindOutcome& outcome, const Platform::TextSnapshot& text, const QString& query);
    EditorTextView* textView() const;

    EditorViewController& m_editor;
    QPointer<FindBarView> m_bar;
    std::unique_ptr<DocumentFindController> m_controller;
    std::unique_ptr<FindPanelController> m_panel;
    QPointer<FindAllResultsController> m_findAll;
    // What the overlay layers hold, so that a repaint changes only these.
    std::vector<Platform::TextRange> m_painted;
    std::optional<Platform::TextRange> m_paintedCurrent;
};
