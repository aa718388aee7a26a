#pragma once

#include "CompareFileService.h"
#include "CompareFindBarDelegate.h"
#include "CompareGutterViewDelegate.h"
#include "CompareTextPaneDelegate.h"
#include "CompareTheme.h"
#include "CompareToolbarDelegate.h"

#include <CompareCore/DiffOptions.h>
#include <CompareCore/DiffResult.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/Result.h>
#include <Platform/UI/SavePanel.h>

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CompareChangeListView;
struct CompareFile;
class CompareDocument;
class CompareFindBar;
class CompareGutterHeaderView;
class CompareGutterView;
class CompareHost;
class ComparePaneHeaderView;
class CompareTextPane;
class CompareToolbarView;
class QAbstractButton;
class QLabel;
class QMenu;

// One scheduled background diff's cancellation flag, shared between the main
// thread and the diff queue; it only ever goes from false to true.
class CompareDiffCancellation {
public:
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

// The compare window's content: builds every view, holds the comparison's state
// (diff, current hunk, active side, options, background-diff bookkeeping) and
// answers its panes, gutter, toolbar and find bar. Main thread only; the
// background diff touches only copies of the two sides' source lines.
class CompareViewController final : public QWidget,
                                    public CompareTextPaneDelegate,
                                    public CompareGutterViewDelegate,
                                    public CompareToolbarDelegate,
                                    public CompareFindBarDelegate {
    Q_OBJECT
public:
    static constexpr double typingDelay = 0.28;
    static constexpr int changeListShownWidth = 240;
    static constexpr int findBarShownHeight = 30;
    static constexpr qsizetype maxSyntaxLength = 1'000'000;

    explicit CompareViewController(std::shared_ptr<CompareHost> host, QWidget* parent = nullptr);
    ~CompareViewController() override;

    CompareHost& host() const { return *m_host; }
    const CompareTheme& theme() const { return m_theme; }
    void applyTheme(const CompareTheme& theme);

    // The view tree is built on first need; until then every query answers false
    // and the status and toolbar updates do nothing.
    bool isViewLoaded() const { return m_viewLoaded; }
    void loadViewIfNeeded();

    std::function<void(const QString&)> onTitleChange;
    std::function<void()> onRequestNewComparison;
    std::function<bool()> confirmDiscardHandlerForTesting;
    // Answers the warning alerts (0 first button, 1 "不儲存", 2 "取消"; for the
    // questions of a refused save the index of the answer, "取消" last) in place
    // of showing them; given the alert's informative text.
    std::function<int(const QString&)> alertAnswerForTesting;

    // Loading (CompareViewControllerLoading.cpp).
    Platform::Result<void> load(const QUrl& left, const QUrl& right);
    // Takes the files by value: each text is let go as soon as its side holds
    // it as lines.
    void install(CompareFile leftFile, CompareFile rightFile);
    Platform::Result<void> loadSingle(const QUrl& url, DiffSide side);
    void installSingle(const CompareFile& file, DiffSide side);
    Platform::Result<void> loadFile(const QUrl& url, DiffSide side);
    void clearDiffState();
    void releaseDocuments();
    std::optional<QUrl> compareStartDirectory(DiffSide side) const;
    std::optional<QUrl> leftURL() const;
    std::optional<QUrl> rightURL() const;
    bool hasDocuments() const;
    bool hasBothDocuments() const;
    bool hasUnsavedChanges() const;

    // Background diffing (CompareViewControllerDiffing.cpp).
    void recomputeDiff(bool immediate, bool realign, bool initial);
    void cancelDiffWork();
    void realignSynchronously(std::optional<qsizetype> preferredHunk);
    // Shows `result` at once in place of any diff under way, then selects the
    // hunk nearest `preferredHunk` when there is one.
    void applyAlignment(const DiffResult& result, std::optional<qsizetype> preferredHunk);
    void applyDiff(const DiffResult& result, bool realign, bool initial);

    // Status, toolbar, title, headers, change list, syntax (CompareViewControllerStatus.cpp).
    void updateStatus();
    void updateToolbar();
    void updateTitle();
    void updateHeaders();
    void configureHeader(ComparePaneHeaderView* header, const CompareDocument& document);
    void updateChangeList();
    void refreshSyntax();

    // Hunks (CompareViewControllerHunks.cpp).
    void selectHunk(std::optional<qsizetype> hunk, bool scroll);
    void previousHunk();
    void nextHunk();
    void mergeCurrentHunk(DiffSide destination, std::optional<qsizetype> hunkIndex);

    // File commands (CompareViewControllerFiles.cpp).
    // Saves a side over its file. A save the file service refuses (another
    // version on disk, a link or nothing in the file's place, unsaved text in an
    // editor) asks the user: overwrite, reload or cancel for another version;
    // Save As or cancel for a link or a missing file; save or cancel for the
    // editor's text. True only when the side was written.
    bool savePane(DiffSide side);
    bool saveActive() { return savePane(m_activeSide); }
    bool saveAll();
    // Asks where to save a side (a panel modal to the window), then saves it there.
    void savePaneAs(DiffSide side);
    // The Save As panel of a side, not shown; none while the side has no file.
    std::optional<Platform::SavePanel> makeSavePanel(DiffSide side) const;
    // The write of Save As once a location was chosen.
    void savePane(DiffSide side, const QUrl& as);
    bool confirmDiscardChanges();
    bool confirmReplace(CompareTextPane* pane);
    void chooseFile(DiffSide side);
    void replaceFile(const QUrl& url, DiffSide side);
    void reloadPane(DiffSide side);
    void reloadBoth();
    void closeCompare();
    QMenu* makeFileMenu(DiffSide side);
    void showFileMenu(DiffSide side, QAbstractButton* button);

    // Options and menus (CompareViewControllerOptions.cpp).
    QMenu* makeIgnoreMenu();
    QMenu* makeMoreMenu();
    void toggleWhitespace();
    void toggleIgnoreCase();
    void setWhitespaceMode(const QString& rawValue);
    void updateIgnoreSummary();
    void swapSides();
    void toggleChangeList();
    void stopDiff();
    void toggleSyntax();

    // Find (CompareViewControllerFind.cpp).
    void showFind();
    void hideFind();
    void toggleFind() { m_findBarVisible ? hideFind() : showFind(); }
    void syncFindBar(bool forceSearch);
    void findNextOrNextHunk();
    void findPreviousOrPreviousHunk();
    void findWithSelection();

    // State read by the window controller, the shell and the tests.
    const DiffResult& diffResult() const { return m_diffResult; }
    std::optional<qsizetype> currentHunk() const { return m_currentHunk; }
    DiffSide activeSide() const { return m_activeSide; }
    const DiffOptions& options() const { return m_options; }
    bool ignoreWhitespaceEnabled() const { return m_ignoreWhitespaceEnabled; }
    bool ignoreCaseEnabled() const { return m_ignoreCaseEnabled; }
    bool findBarVisible() const { return m_findBarVisible; }
    bool alignmentStale() const { return m_alignmentStale; }
    bool syntaxEnabled() const { return m_syntaxEnabled; }
    quint64 diffGeneration() const { return m_diffGeneration; }
    CompareTextPane* leftPane() const { return m_leftPane; }
    CompareTextPane* rightPane() const { return m_rightPane; }
    CompareTextPane* pane(DiffSide side) const { return side == DiffSide::right ? m_rightPane : m_leftPane; }
    CompareToolbarView* toolbar() const { return m_toolbar; }
    CompareFindBar* findBar() const { return m_findBar; }
    CompareGutterView* gutter() const { return m_gutter; }
    CompareChangeListView* changeList() const { return m_changeList; }
    ComparePaneHeaderView* header(DiffSide side) const { return side == DiffSide::right ? m_rightHeader : m_leftHeader; }

    std::optional<Platform::SavePanel> makeSavePanelForTesting(DiffSide side) const { return makeSavePanel(side); }
    bool isComparingForTesting() const { return m_isComparing; }
    bool hasPendingDiffForTesting() const { return m_diffWorkItem != nullptr; }
    bool changeListVisibleForTesting() const { return m_changeListVisible; }
    bool findBarVisibleForTesting() const { return m_findBarVisible; }
    CompareTextPane* leftPaneForTesting() const { return m_leftPane; }
    CompareTextPane* rightPaneForTesting() const { return m_rightPane; }
    void focusPaneForTesting(DiffSide side);
    void selectHunkForTesting(std::optional<qsizetype> index) { selectHunk(index, false); }
    void copyCurrentHunkForTesting(DiffSide to) { mergeCurrentHunk(to, std::nullopt); }
    void realignForTesting() { realignSynchronously(std::nullopt); }
    void swapForTesting() { swapSides(); }
    void toggleIgnoreWhitespaceForTesting() { toggleWhitespace(); }
    void toggleIgnoreCaseForTesting() { toggleIgnoreCase(); }
    void toggleChangeListForTesting() { toggleChangeList(); }
    void showFindForTesting() { showFind(); }
    struct SearchCount {
        qsizetype count = 0;
        qsizetype index = 0;
    };
    SearchCount searchForTesting(const QString& query, bool caseSensitive, bool wholeWord);
    QString statusTextForTesting(int label) const;  // 0..6 in the order of the status labels
    bool busyShownForTesting() const;
    int changeListWidthForTesting() const;

    // CompareTextPaneDelegate
    void comparePaneDidBeginEditing(CompareTextPane* pane) override;
    void comparePaneTextDidChange(CompareTextPane* pane) override;
    void comparePaneDidFocus(CompareTextPane* pane) override;
    void comparePaneSelectionDidChange(CompareTextPane* pane) override;
    void comparePaneDidScroll(CompareTextPane* pane) override;
    void comparePaneDidRequestUndo(CompareTextPane* pane) override;
    void comparePaneDidRequestRedo(CompareTextPane* pane) override;
    // CompareGutterViewDelegate
    void compareGutterCopyHunk(CompareGutterView* gutter, qsizetype hunk, DiffSide destination) override;
    void compareGutterSelectHunk(CompareGutterView* gutter, qsizetype hunk) override;
    // CompareToolbarDelegate
    void compareToolbar(CompareToolbarView* toolbar, CompareToolbarAction action, QAbstractButton* button) override;
    // CompareFindBarDelegate
    void compareFindBarDidChangeQuery(CompareFindBar* bar) override;
    void compareFindBarDidRequestNext(CompareFindBar* bar) override;
    void compareFindBarDidRequestPrevious(CompareFindBar* bar) override;
    void compareFindBarDidRequestClose(CompareFindBar* bar) override;

private:
    void buildUI();
    void popUp(QMenu* menu, QAbstractButton* button);
    int runAlert(const QString& informative, const QString& first);
    // A warning with `buttons` in order, the last one cancelling; the index of
    // the answer.
    int ask(const QString& message, const QString& informative, const QStringList& buttons);
    enum class RefusedSaveAnswer { overwrite, replaceEditorText, reload, saveElsewhere, cancel };
    RefusedSaveAnswer askAboutRefusedSave(CompareFileService::SaveRefusal refusal, const QString& name);
    // Writes a side to `target`: its own file, or the place the user chose in
    // the Save As panel (`chosenInPanel`), asking about every refusal; true
    // when written and marked saved.
    bool writeSide(DiffSide side, const CompareFile& target, bool chosenInPanel);
    void presentError(const Platform::Error& error);
    // Reads a side's file again and loads it; false (error presented) when it cannot.
    bool reloadFromDisk(DiffSide side);
    void stepSearchMatch(bool forward);
    QString searchResultText(qsizetype count, qsizetype index) const;
    void syncScroll(qreal y, CompareTextPane* from);

    std::shared_ptr<CompareHost> m_host;
    CompareTheme m_theme;
    DiffResult m_diffResult;
    std::optional<qsizetype> m_currentHunk;
    DiffSide m_activeSide = DiffSide::left;
    DiffOptions m_options = DiffOptions::defaults();
    bool m_ignoreWhitespaceEnabled = true;
    bool m_ignoreCaseEnabled = false;
    bool m_syntaxEnabled = true;
    bool m_isComparing = false;
    bool m_alignmentStale = false;
    bool m_changeListVisible = false;
    bool m_findBarVisible = false;
    bool m_viewLoaded = false;
    std::optional<Platform::NotificationCenter::Token> m_themeObserver;
    quint64 m_diffGeneration = 0;
    Platform::Dispatch::WorkItemPtr m_diffWorkItem;
    std::shared_ptr<CompareDiffCancellation> m_diffCancellation;
    std::unique_ptr<Platform::Dispatch::SerialQueue> m_diffQueue;
    // Lets a late result find out whether this controller still exists.
    std::shared_ptr<CompareViewController*> m_alive;

    CompareToolbarView* m_toolbar = nullptr;
    CompareFindBar* m_findBar = nullptr;
    ComparePaneHeaderView* m_leftHeader = nullptr;
    ComparePaneHeaderView* m_rightHeader = nullptr;
    CompareGutterHeaderView* m_gutterHeader = nullptr;
    CompareGutterView* m_gutter = nullptr;
    CompareChangeListView* m_changeList = nullptr;
    QWidget* m_statusBar = nullptr;
    QWidget* m_statusSeparator = nullptr;
    QLabel* m_lineColumnLabel = nullptr;
    QLabel* m_encodingLabel = nullptr;
    QLabel* m_countsLabel = nullptr;
    QLabel* m_hunkStatusLabel = nullptr;
    QLabel* m_languageLabel = nullptr;
    QLabel* m_eolLabel = nullptr;
    QLabel* m_busyLabel = nullptr;
    CompareTextPane* m_leftPane = nullptr;
    CompareTextPane* m_rightPane = nullptr;
};
