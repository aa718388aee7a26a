#pragma once

#include "FindInputs.h"
#include "FindOutcome.h"
#include "SearchCancellation.h"
#include "SearchEngine.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/Storage/TextSnapshot.h>
#include <Platform/Text/Storage/TextStorage.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class UndoManager;
}

// What the find controller needs of the editor that shows one document: its text,
// its undo history and selection, the find bar's inputs, and the places where it
// shows results. Everything runs on the main thread.
class DocumentFindHost {
public:
    virtual ~DocumentFindHost() = default;

    // None while there is no text view; every operation then does nothing.
    virtual std::shared_ptr<Platform::TextStorage> findStorage() const = 0;
    virtual Platform::UndoManager* findUndoManager() const = 0;
    virtual Platform::TextRange findSelection() const = 0;
    // Selects a match and scrolls the caret into view.
    virtual void selectFoundRange(Platform::TextRange range) = 0;
    // None while there is no find bar.
    virtual std::optional<FindInputs> findInputs() const = 0;
    virtual bool isFindBarShown() const = 0;

    // The status, highlights or current match changed: re-render the count label
    // and repaint the find colours.
    virtual void findStateChanged() = 0;
    // The in-selection option has to go off: the bar's option, its setting and menu.
    virtual void switchInSelectionOff() = 0;
    // A query went into the recent searches.
    virtual void findHistoryChanged() {}
    virtual void beep() = 0;
    // Replacing needs the whole text shown.
    virtual void unfoldForReplace() {}

    // The one undoable edit of replace current: an ordinary edit like typing.
    virtual void replaceText(Platform::TextRange range, const QString& text);
    // Replace all: every edit in one undo step and one storage transaction.
    virtual void replaceTexts(const std::vector<Platform::UndoableEdit::Edit>& edits);
};

// The editor's side of finding and replacing in the shown document: turns the find
// bar's inputs into searches, runs long ones on the editor's serial find queue
// against a snapshot, drops superseded results by generation, caches the last
// outcome by key, chooses next and previous matches, keeps the in-selection scope
// and replaces. Widget-free; the host is the editor.
class DocumentFindController {
public:
    static constexpr qsizetype matchLimit = 20000;
    static constexpr qsizetype paintLimit = 5000;
    // Texts longer than this are searched on the find queue at once; shorter
    // ones on the interface thread for at most foregroundBudget, then on the
    // queue. Replace all likewise, whatever the length.
    static constexpr qsizetype backgroundThreshold = 1000000;
    static constexpr std::chrono::milliseconds foregroundBudget{12};
    static constexpr double debounceSeconds = 0.15;

    explicit DocumentFindController(DocumentFindHost& host);
    ~DocumentFindController();
    DocumentFindController(const DocumentFindController&) = delete;
    DocumentFindController& operator=(const DocumentFindController&) = delete;

    // ---- state for the views
    const FindStatus& status() const { return m_status; }
    // The matches to paint: at most paintLimit, empty while highlight-all is off.
    const std::vector<Platform::TextRange>& highlightRanges() const { return m_highlightRanges; }
    std::optional<Platform::TextRange> currentRange() const { return m_currentRange; }
    const std::optional<FindOutcome>& cachedOutcome() const { return m_outcome; }
    std::optional<Platform::TextRange> selectionScope() const { return m_selectionScope; }
    quint64 generation() const { return m_generation; }

    // ---- the request
    FindOptions findOptions() const;
    // Eight parts joined by U+001F. The text is named by its storage and revision
    // (`textStamp`), which identify one text for the life of the process without
    // reading it.
    static QString findCacheKey(const QString& query, const FindOptions& options, const QString& textStamp,
                                qsizetype textLength);

    // ---- operations
    // The bar was shown: the in-selection rule for a bar that opens, then a refresh.
    void findBarShown();
    // The bar was hidden: drops the pending refresh, the running search, the
    // cache and the highlights.
    void findBarHidden();
    // Next (forward) or previous. `addToHistory` is false for the search field's
    // own search while the user types, so that keystrokes never fill the history.
    void performFind(bool forward, bool addToHistory = true);
    void refreshFindResults();
    void scheduleFindUpdate();
    void cancelFindSearch();
    void replaceCurrentMatch();
    // Runs like a search: superseded by a new search, stopped by
    // cancelFindSearch(), and applied only to the text it was computed from.
    void replaceAllMatches();
    // Find all: runs (or reuses) the search and hands the outcome with the text
    // it was found in to `present`; an error goes to the bar instead.
    using FindAllPresenter = std::function<void(const FindOutcome&, const Platform::TextSnapshot&, const QString& query)>;
    void findAll(FindAllPresenter present);

    // ---- the in-selection option
    bool canSearchInSelection() const;
    void inSelectionChanged(bool on);
    // Another document is shown, or the shown one was reloaded silently.
    void documentChanged();
    // The editor drops its per-document caches.
    void releaseCaches();

    // The text view's text changed (edits, undo): a refresh while the bar is shown.
    void textDidChange();

    // A range from an older text (a find-all row) cut to the current text.
    static Platform::TextRange clampedToText(Platform::TextRange range, qsizetype textLength);

    void setBackgroundThresholdForTesting(qsizetype units) { m_backgroundThreshold = units; }
    void setMatchLimitForTesting(qsizetype limit) { m_matchLimit = limit; }
    void setForegroundBudgetForTesting(std::chrono::milliseconds budget) { m_foregroundBudget = budget; }
    // Blocks until the find queue has run everything posted so far.
    void waitForQueueForTesting();

private:
    struct Search {
        QString query;
        FindOptions options;
        QString key;
        Platform::TextSnapshot text;
    };
    using Completion = std::function<void(const FindOutcome&, const Search&)>;
    struct ReplaceAllRequest {
        QString query;
        QString replacement;
        FindOptions options;
        bool preserveCase = false;
        QString text;  // shares the storage's contiguous copy
        quint64 revision = 0;
    };

    std::optional<Search> prepare(const FindInputs& inputs) const;
    // Starts a new generation and runs the search, at once or on the queue.
    void startSearch(const Search& search, Completion completion);
    void applyFindOutcome(const FindOutcome& outcome);
    // Replace all's end: the edits in one undo step, or the error in the bar.
    void applyReplacements(SearchEngine::ReplacementList list, const QString& query);
    void cacheOutcome(const FindOutcome& outcome, const QString& key);
    void clearCache();
    void clearHighlights();
    void publishStatus();
    void chooseMatch(const FindOutcome& outcome, const Search& search, bool forward);
    void addToHistory(const QString& query);
    void switchInSelectionOff(bool withBeep);

    DocumentFindHost& m_host;
    FindStatus m_status;
    std::vector<Platform::TextRange> m_highlightRanges;
    std::optional<Platform::TextRange> m_currentRange;
    std::optional<FindOutcome> m_outcome;
    std::optional<QString> m_outcomeKey;
    quint64 m_generation = 0;
    std::shared_ptr<SearchCancellation> m_cancellation;
    // The key of the search running on the queue, so that a recount of the same
    // request waits for it instead of starting over (and dropping a next/previous).
    std::optional<QString> m_runningKey;
    std::optional<Platform::TextRange> m_selectionScope;
    Platform::Dispatch::WorkItemPtr m_workItem;
    qsizetype m_backgroundThreshold = backgroundThreshold;
    qsizetype m_matchLimit = matchLimit;
    std::chrono::milliseconds m_foregroundBudget = foregroundBudget;
    // Completions posted back from the queue hold this weakly.
    std::shared_ptr<DocumentFindController*> m_self;
    Platform::Dispatch::SerialQueue m_queue{QStringLiteral("Korvex.find")};
};
