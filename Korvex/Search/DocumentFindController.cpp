/*
 * Turns the find bar's inputs into a keyed search over a text snapshot, runs it at once or on a
 * serial queue, and feeds the outcome to selection, highlights, count label or replacement. A
 * request goes through prepare(), then either meets the cached outcome under the same key or
 * enters startSearch(), whose completion ends in applyFindOutcome(). The generation number ties
 * results from the queue to the request that still counts: starting a search, replacing all and
 * cancelling raise it, and a result with an older number is dropped. The cached outcome, its key,
 * the cancellation token and the status are shared by these paths and touched on the main thread,
 * while the queue works on its own copies.
 */
#include "DocumentFindController.h"

#include "CompiledRegex.h"
#include "FindHistoryStore.h"
#include "LiteralMatcher.h"
#include "ReplacementTemplate.h"

#include <Platform/Foundation/UndoManager.h>

#include <algorithm>

using Platform::TextRange;

void DocumentFindHost::replaceText(TextRange range, const QString& text)
{
    // A host without a text view has no storage, and the edit is then dropped silently.
    if (const auto storage = findStorage())
        (void)Platform::UndoableEdit::replace(storage, findUndoManager(), range, text);
}

void DocumentFindHost::replaceTexts(const std::vector<Platform::UndoableEdit::Edit>& edits)
{
    if (const auto storage = findStorage())
        (void)Platform::UndoableEdit::replaceMany(storage, findUndoManager(), edits);
}

namespace {

// A cancellation test that answers true once one frame's worth of the
// interface thread has gone.
std::function<bool()> frameDeadline(std::chrono::milliseconds budget)
{
    // The deadline is fixed when this function is called, not at the first test, so the predicate
    // has to be made right where the search starts. It can be used for one run only: once the time
    // has passed it keeps answering true.
    const auto deadline = std::chrono::steady_clock::now() + budget;
    return [deadline] { return std::chrono::steady_clock::now() >= deadline; };
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Joins the storage's address in hex and its revision in decimal: a storage at 0x7f10 with
// revision 42 gives "7f10:42". An edit that raises the revision therefore changes every cache key
// built from it.
QString textStamp(const Platform::TextStorage& storage)
{
    return QString::number(quintptr(&storage), 16) + u':' + QString::number(storage.revision());
}

// The index of `range` among ascending, non-overlapping ranges.
std::optional<std::size_t> indexOf(const std::vector<TextRange>& ranges, TextRange range)
{
    // The binary search looks at locations alone, so the length is compared afterwards. With
    // ranges {0,3} and {10,3}, looking for {10,2} lands on {10,3} and gives none.
    const auto it = std::lower_bound(ranges.begin(), ranges.end(), range.location,
                                     [](TextRange r, qsizetype location) { return r.location < location; });
    if (it != ranges.end() && *it == range)
        return std::size_t(it - ranges.begin());
    return std::nullopt;
}

} // namespace

// m_self holds a pointer to this controller in shared ownership. Delayed and queued work keeps a
// weak reference to it, and a failed lock tells that work that the controller is gone.
DocumentFindController::DocumentFindController(DocumentFindHost& host)
    : m_host(host)
    , m_self(std::make_shared<DocumentFindController*>(this))
{
}

DocumentFindController::~DocumentFindController()
{
    // From here on the weak references held by delayed work and posted results no longer lock, so
    // none of them calls into a destroyed controller. The cancellations below merely spare useless
    // work.
    m_self.reset();
    if (m_workItem)
        m_workItem->cancel();
    if (m_cancellation)
        m_cancellation->cancel();
}

QString DocumentFindController::findCacheKey(const QString& query, const FindOptions& options,
                                             const QString& textStamp, qsizetype textLength)
{
    // The scope is part of the key because the same query finds other matches in another range. A
    // scope at 5 of length 20 reads "5:20", and a search without one reads "-".
    const QString scope = options.scope ? QStringLiteral("%1:%2").arg(options.scope->location).arg(options.scope->length)
                                        : QStringLiteral("-");
    const QStringList parts{query,
                            flag(options.caseSensitive),
                            flag(options.regex),
                            flag(options.wholeWord),
                            flag(options.multiLine),
                            scope,
                            textStamp,
                            QString::number(textLength)};
    // For the query "cat" with all options off, no scope, stamp "7f10:42" and 100 units of text,
    // the parts are cat, false, false, false, false, -, 7f10:42 and 100.
    return parts.join(QChar(0x1F));
}

FindOptions DocumentFindController::findOptions() const
{
    FindOptions options;
    const auto inputs = m_host.findInputs();
    if (!inputs)
        return options;
    options.caseSensitive = inputs->caseSensitive;
    options.regex = inputs->regex;
    options.wholeWord = inputs->wholeWord;
    options.multiLine = inputs->multiLine;
    // The scope is the range remembered when the option went on, not the live selection. Choosing
    // a match moves the selection, which would otherwise shrink the scope to that match.
    if (inputs->inSelection)
        options.scope = m_selectionScope;
    return options;
}

std::optional<DocumentFindController::Search> DocumentFindController::prepare(const FindInputs& inputs) const
{
    const auto storage = m_host.findStorage();
    if (!storage || inputs.query.isEmpty())
        return std::nullopt;
    // Options, snapshot and key are gathered in one go on the main thread, so the key names
    // exactly the text that the snapshot holds. The query comes from the caller's inputs, while
    // findOptions() asks the host again.
    Search search;
    search.query = inputs.query;
    search.options = findOptions();
    search.text = storage->snapshot();
    search.key = findCacheKey(search.query, search.options, textStamp(*storage), storage->length());
    return search;
}

void DocumentFindController::publishStatus()
{
    m_host.findStateChanged();
}

void DocumentFindController::startSearch(const Search& search, Completion completion)
{
    // Raised even for a search that ends at once, so that an older search still on the queue
    // cannot overwrite its result later.
    ++m_generation;
    m_runningKey.reset();
    // The queued work shares the token, so it still sees the cancellation after this reference is
    // let go.
    if (m_cancellation) {
        m_cancellation->cancel();
        m_cancellation.reset();
    }
    m_status.searchError.reset();
    m_status.truncated = false;
    m_status.cancelledNotice = false;

    // Short texts are searched at once, but only for a frame: a search that needs
    // longer (a slow or runaway expression) starts over on the queue, where it can
    // be stopped.
    if (search.text.length() <= m_backgroundThreshold) {
        // An outcome cut off by the deadline is thrown away whole. A finished one goes to the
        // completion before startSearch() returns, so callers must not count on the completion
        // running later.
        const FindOutcome outcome = SearchEngine::find(search.text, search.query, search.options, m_matchLimit,
                                                       frameDeadline(m_foregroundBudget));
        if (!outcome.cancelled) {
            m_status.isSearching = false;
            completion(outcome, search);
            return;
        }
    }

    // A token in m_cancellation also marks work as running: applyFindOutcome() derives the
    // searching status from it.
    auto cancellation = std::make_shared<SearchCancellation>();
    m_cancellation = cancellation;
    m_runningKey = search.key;
    m_status.isSearching = true;
    m_host.findStateChanged();
    const quint64 generation = m_generation;
    std::weak_ptr<DocumentFindController*> weak = m_self;
    m_queue.async([weak, generation, cancellation, search, limit = m_matchLimit, completion = std::move(completion)]() {
        FindOutcome outcome = SearchEngine::find(search.text, search.query, search.options, limit,
                                                 [&cancellation] { return cancellation->isCancelled(); });
        // Read again after the search, because a cancellation may arrive after its last poll. The
        // outcome then looks complete but must still not be used.
        const bool stopped = cancellation->isCancelled();
        Platform::Dispatch::mainAsync([weak, generation, stopped, search, completion,
                                       outcome = std::move(outcome)]() {
            const auto self = weak.lock();
            // An older generation means that a newer request or a cancellation already owns the
            // status and the token, so this result leaves without touching either.
            if (!self || (*self)->m_generation != generation)
                return;
            DocumentFindController& controller = **self;
            // Cleared before the completion runs, since applyFindOutcome() would otherwise still
            // report a running search.
            controller.m_cancellation.reset();
            controller.m_runningKey.reset();
            controller.m_status.isSearching = false;
            if (outcome.cancelled || stopped) {
                controller.m_host.findStateChanged();
                return;
            }
            completion(outcome, search);
        });
    });
}

// Outcome and key are stored together because a cached outcome is reused only when its key equals
// that of the new request.
void DocumentFindController::cacheOutcome(const FindOutcome& outcome, const QString& key)
{
    m_outcome = outcome;
    m_outcomeKey = key;
}

void DocumentFindController::clearCache()
{
    m_outcome.reset();
    m_outcomeKey.reset();
}

void DocumentFindController::clearHighlights()
{
    m_highlightRanges.clear();
    m_currentRange.reset();
}

void DocumentFindController::applyFindOutcome(const FindOutcome& outcome)
{
    // Stores the outcome but not its key: a caller bringing a new outcome has to set m_outcomeKey
    // itself, or the outcome would be filed under the previous request. The argument may be the
    // cached outcome itself.
    const auto inputs = m_host.findInputs();
    if (!inputs || !m_host.findStorage() || outcome.cancelled)
        return;
    m_outcome = outcome;
    FindStatus& status = m_status;
    status.cancelledNotice = false;
    // A cached outcome can be applied while a replace all or another search is still on the queue,
    // and the bar must then go on showing that work as running.
    status.isSearching = m_cancellation != nullptr;
    if (outcome.error) {
        clearHighlights();
        status.truncated = false;
        status.searchError = outcome.error;
        status.isSearching = false;
        publishStatus();
        return;
    }
    status.searchError.reset();
    status.truncated = outcome.truncated;
    const TextRange selection = m_host.findSelection();
    // A match is current only when the selection equals it exactly. With matches {0,3} and {10,3}
    // and the selection {10,3}, the index is 1 and the number shown is 2; zero stands for no
    // current match.
    if (const auto index = indexOf(outcome.ranges, selection)) {
        m_currentRange = selection;
        status.currentMatch = qsizetype(*index) + 1;
    } else {
        m_currentRange.reset();
        status.currentMatch = 0;
    }
    if (inputs->highlightAll) {
        // Only painting is limited. With 7000 matches the first 5000 are highlighted, while the
        // total below still says 7000.
        const auto count = std::min<std::size_t>(outcome.ranges.size(), paintLimit);
        m_highlightRanges.assign(outcome.ranges.begin(), outcome.ranges.begin() + std::ptrdiff_t(count));
    } else {
        m_highlightRanges.clear();
    }
    status.totalMatches = qsizetype(outcome.ranges.size());
    publishStatus();
}

void DocumentFindController::refreshFindResults()
{
    const auto inputs = m_host.findInputs();
    if (!inputs || !m_host.isFindBarShown() || !m_host.findStorage())
        return;
    // An empty query resets the status as a whole. A search for the former query that is still
    // running is turned away by its completion, which compares the queries.
    if (inputs->query.isEmpty()) {
        clearCache();
        clearHighlights();
        m_status = FindStatus{};
        publishStatus();
        return;
    }
    const auto search = prepare(*inputs);
    if (!search)
        return;
    // The same key means the same matches, but the selection may have moved, so the outcome is
    // applied again to renumber the current match.
    if (m_outcome && m_outcomeKey == search->key) {
        applyFindOutcome(*m_outcome);
        return;
    }
    if (m_runningKey == search->key)
        return;
    startSearch(*search, [this](const FindOutcome& outcome, const Search& done) {
        const auto now = m_host.findInputs();
        // Editing the query does not raise the generation until the delayed refresh runs, so a
        // result can arrive for a query no longer in the bar. Changed options are not tested here;
        // the key stored below makes the next refresh search again for them.
        if (!now || now->query != done.query) {
            m_host.findStateChanged();
            return;
        }
        m_outcomeKey = done.key;
        applyFindOutcome(outcome);
    });
}

void DocumentFindController::scheduleFindUpdate()
{
    // Each call replaces the pending refresh, so a burst ends in one. Changes at 0, 0.1 and 0.2
    // seconds lead to a single refresh at about 0.35 seconds.
    if (m_workItem)
        m_workItem->cancel();
    std::weak_ptr<DocumentFindController*> weak = m_self;
    m_workItem = Platform::Dispatch::makeWorkItem([weak] {
        if (const auto self = weak.lock())
            (*self)->refreshFindResults();
    });
    Platform::Dispatch::mainAsyncAfter(debounceSeconds, m_workItem);
}

void DocumentFindController::cancelFindSearch()
{
    // The token stops work still on the queue, but a result already posted to the main thread can
    // be stopped only by the newer generation.
    ++m_generation;
    m_runningKey.reset();
    if (m_cancellation) {
        m_cancellation->cancel();
        m_cancellation.reset();
    }
    FindStatus& status = m_status;
    status.isSearching = false;
    // Set whether or not a search was running. The next search or applied outcome clears it.
    status.cancelledNotice = true;
    publishStatus();
}

void DocumentFindController::addToHistory(const QString& query)
{
    FindHistoryStore::add(query);
    m_host.findHistoryChanged();
}

void DocumentFindController::performFind(bool forward, bool addToHistory)
{
    const auto inputs = m_host.findInputs();
    if (!inputs || inputs->query.isEmpty() || !m_host.findStorage())
        return;
    // Recorded before the search, so a query that finds nothing or is in error enters the history
    // too.
    if (addToHistory)
        this->addToHistory(inputs->query);
    const auto search = prepare(*inputs);
    if (!search)
        return;
    if (m_outcome && m_outcomeKey == search->key) {
        chooseMatch(*m_outcome, *search, forward);
        return;
    }
    // Unlike a refresh, this does not wait for the same search already on the queue but supersedes
    // it, because a refresh's completion counts the matches without selecting one.
    startSearch(*search, [this, forward](const FindOutcome& outcome, const Search& done) {
        const auto now = m_host.findInputs();
        if (!now || now->query != done.query) {
            m_host.findStateChanged();
            return;
        }
        chooseMatch(outcome, done, forward);
    });
}

void DocumentFindController::chooseMatch(const FindOutcome& outcome, const Search& search, bool forward)
{
    // Cached before the branches, so a repeated request for an error or an empty result is
    // answered without searching again.
    cacheOutcome(outcome, search.key);
    if (outcome.error) {
        applyFindOutcome(outcome);
        return;
    }
    // Handled before choosing, since the wrap-around below takes the first or last range and needs
    // at least one.
    if (outcome.ranges.empty()) {
        clearHighlights();
        FindStatus& status = m_status;
        status.currentMatch = 0;
        status.totalMatches = 0;
        status.searchError.reset();
        status.cancelledNotice = false;
        publishStatus();
        m_host.beep();
        return;
    }
    const TextRange selection = m_host.findSelection();
    const auto& ranges = outcome.ranges;
    TextRange chosen;
    // With matches {0,3}, {10,3} and {20,3} and the selection {10,3}, the search starts from
    // offset 13 and takes {20,3}. From {20,3} it starts at 23, finds none and wraps to {0,3}.
    if (forward) {
        // The first match at or after the selection's end; else wrap to the top.
        const auto it = std::lower_bound(ranges.begin(), ranges.end(), selection.end(),
                                         [](TextRange r, qsizetype offset) { return r.location < offset; });
        chosen = it != ranges.end() ? *it : ranges.front();
    } else {
        // The last match ending at or before the selection's start; else wrap to the bottom.
        const auto it = std::upper_bound(ranges.begin(), ranges.end(), selection.location,
                                         [](qsizetype offset, TextRange r) { return offset < r.end(); });
        // The bound is the first match ending after the selection's start, so the one before it is
        // wanted. From {10,3} the bound is {10,3} itself and {0,3} is chosen; from {0,3} the bound
        // is the first match, and the choice wraps to the last.
        chosen = it != ranges.begin() ? *std::prev(it) : ranges.back();
    }
    // The selection must move first, because applyFindOutcome() reads it back to number the
    // current match.
    m_host.selectFoundRange(chosen);
    applyFindOutcome(outcome);
}

// Replaces the selection only if it is itself a match for the query, then moves on to the next
// match. With any other selection it acts as a plain find next.
void DocumentFindController::replaceCurrentMatch()
{
    const auto inputs = m_host.findInputs();
    const auto storage = m_host.findStorage();
    if (!inputs || inputs->query.isEmpty() || !storage)
        return;
    // Comes before the selection and snapshot are read, so both describe the state after
    // unfolding.
    m_host.unfoldForReplace();
    const TextRange selection = m_host.findSelection();
    const FindOptions options = findOptions();
    const Platform::TextSnapshot text = storage->snapshot();

    std::optional<QString> replacement;
    // The selection is checked against the snapshot's length before its text is cut out. An empty
    // selection never counts as a match here.
    if (selection.isValid() && selection.length > 0 && selection.end() <= text.length()) {
        const QString selected = text.substring(selection);
        if (options.regex) {
            // An expression that does not compile leaves no replacement, so the text stays as it
            // is and control goes on to performFind().
            const auto regex = CompiledRegex::compile(inputs->query, options.caseSensitive, options.multiLine);
            if (regex) {
                RegexMatches matches(*regex, text, selection, frameDeadline(m_foregroundBudget));
                const bool found = matches.next();
                // Running out of time says nothing about whether the selection matches, so the
                // text is left alone and the selection does not move on.
                if (matches.stoppedByCancellation() || matches.stoppedByTimeLimit()) {
                    m_status.searchError = RegexMatches::runawayMessage();
                    publishStatus();
                    m_host.beep();
                    return;
                }
                // A match of only part of the selection is not enough: if {4,2} is selected and
                // the expression matches {4,1}, nothing is replaced.
                if (found && matches.range() == selection) {
                    std::vector<QString> groups;
                    // Group 0 is the whole match, hence the inclusive bound. A group that took no
                    // part has a negative location and is stored as an empty string, which keeps
                    // each group at the index of its number.
                    for (int number = 0; number <= regex->groupCount(); ++number) {
                        const TextRange group = matches.group(number);
                        groups.push_back(group.location < 0 ? QString() : text.substring(group));
                    }
                    // The lookup hands out views into `groups`, which has to outlive the
                    // expansion. A number outside the expression's groups reads as empty.
                    replacement = expandReplacementTemplate(inputs->replacement, regex->groupCount(),
                                                            [&groups](int number) {
                                                                return number >= 0 && number < int(groups.size())
                                                                           ? QStringView(groups[std::size_t(number)])
                                                                           : QStringView();
                                                            });
                }
            }
        } else {
            // The comparison the literal search matches by, so that whatever it
            // found can be replaced (canonical equivalence, full case folding).
            if (LiteralMatcher::folded(selected, options.caseSensitive)
                == LiteralMatcher::folded(inputs->query, options.caseSensitive))
                replacement = inputs->replacement;
        }
        // Applied to the expanded text, so that text taken from groups is adapted to the
        // selection's case as well.
        if (replacement && inputs->preserveCase)
            replacement = SearchEngine::applyingCase(*replacement, selected);
    }
    // An empty replacement text is still a replacement and deletes the match. Only a missing value
    // means that the selection was no match.
    if (replacement) {
        addToHistory(inputs->query);
        m_host.replaceText(selection, *replacement);
    }
    // The cache key carries the storage's revision, so once the text has changed this searches
    // again instead of using ranges from before the edit.
    performFind(true);
}

void DocumentFindController::replaceAllMatches()
{
    const auto inputs = m_host.findInputs();
    const auto storage = m_host.findStorage();
    if (!inputs || inputs->query.isEmpty() || !storage)
        return;
    m_host.unfoldForReplace();
    // Supersedes any running search, as a new query would.
    ++m_generation;
    m_runningKey.reset();
    if (m_cancellation) {
        m_cancellation->cancel();
        m_cancellation.reset();
    }
    // The revision is taken with the text, so that a result from the queue can be checked against
    // the storage before it is applied.
    ReplaceAllRequest request{inputs->query, inputs->replacement, findOptions(), inputs->preserveCase,
                              storage->text(), storage->revision()};
    SearchEngine::ReplacementList list =
        SearchEngine::replacements(request.text, request.query, request.options, request.replacement,
                                   request.preserveCase, m_matchLimit, frameDeadline(m_foregroundBudget));
    if (!list.cancelled) {
        applyReplacements(std::move(list), request.query);
        return;
    }

    // Longer than a frame: the matches are collected on the queue and applied
    // when they come back to the same text.
    auto cancellation = std::make_shared<SearchCancellation>();
    // No running key is set for this work, so a refresh that misses the cache starts a search and
    // supersedes the replacement.
    m_cancellation = cancellation;
    m_status.searchError.reset();
    m_status.cancelledNotice = false;
    m_status.isSearching = true;
    publishStatus();
    const quint64 generation = m_generation;
    std::weak_ptr<DocumentFindController*> weak = m_self;
    m_queue.async([weak, generation, cancellation, request = std::move(request), limit = m_matchLimit]() {
        SearchEngine::ReplacementList found =
            SearchEngine::replacements(request.text, request.query, request.options, request.replacement,
                                       request.preserveCase, limit, [&cancellation] {
                                           return cancellation->isCancelled();
                                       });
        // The lambda is mutable so that the collected list can be moved on to applyReplacements()
        // instead of being copied.
        Platform::Dispatch::mainAsync([weak, generation, revision = request.revision, query = request.query,
                                       found = std::move(found)]() mutable {
            const auto self = weak.lock();
            if (!self || (*self)->m_generation != generation)
                return;
            DocumentFindController& controller = **self;
            controller.m_cancellation.reset();
            controller.m_status.isSearching = false;
            const auto storage = controller.m_host.findStorage();
            if (found.cancelled || !storage) {
                controller.publishStatus();
                return;
            }
            // If the request was made at revision 42 and the user has typed since, the revision
            // differs and not one edit is made.
            if (storage->revision() != revision) {
                // The text changed meanwhile: the ranges no longer hold.
                controller.publishStatus();
                controller.m_host.beep();
                return;
            }
            controller.applyReplacements(std::move(found), query);
        });
    });
}

void DocumentFindController::applyReplacements(SearchEngine::ReplacementList list, const QString& query)
{
    FindStatus& status = m_status;
    status.cancelledNotice = false;
    status.isSearching = false;
    if (list.error) {
        status.searchError = list.error;
        publishStatus();
        m_host.beep();
        return;
    }
    status.searchError.reset();
    // Nothing to replace zeroes the counts without a beep and leaves the history untouched.
    if (list.items.empty()) {
        status.currentMatch = 0;
        status.totalMatches = 0;
        publishStatus();
        return;
    }
    addToHistory(query);
    publishStatus();
    std::vector<Platform::UndoableEdit::Edit> edits;
    edits.reserve(list.items.size());
    // The ranges all count in the text before the first edit, so they go to the host as one list.
    // Made one by one, replacing one unit at 0 by two would already push a match at 10 to 11.
    for (auto& item : list.items)
        edits.push_back(Platform::UndoableEdit::Edit{item.range, std::move(item.text)});
    m_host.replaceTexts(edits);
    // Cleared explicitly because the refresh returns early while the bar is hidden, and ranges
    // from the old text would then stay cached.
    clearCache();
    refreshFindResults();
}

void DocumentFindController::findAll(FindAllPresenter present)
{
    const auto inputs = m_host.findInputs();
    if (!inputs || inputs->query.isEmpty() || !m_host.findStorage()) {
        m_host.beep();
        return;
    }
    addToHistory(inputs->query);
    const auto search = prepare(*inputs);
    if (!search)
        return;
    // The presenter receives the snapshot that was searched, not the live text, so the ranges fit
    // the text they come with even if the user has typed meanwhile.
    auto show = [this, present = std::move(present)](const FindOutcome& outcome, const Search& done) {
        applyFindOutcome(outcome);
        if (!outcome.error)
            present(outcome, done.text, done.query);
    };
    // Equal keys mean the same storage and revision, so the new snapshot can be presented with the
    // cached ranges.
    if (m_outcome && m_outcomeKey == search->key) {
        show(*m_outcome, *search);
        return;
    }
    startSearch(*search, [this, show](const FindOutcome& outcome, const Search& done) {
        const auto now = m_host.findInputs();
        if (!now || now->query != done.query) {
            m_host.findStateChanged();
            return;
        }
        // Set before showing, because applyFindOutcome() stores the outcome without its key.
        m_outcomeKey = done.key;
        show(outcome, done);
    });
}

bool DocumentFindController::canSearchInSelection() const
{
    // A remembered scope is enough on its own, since the live selection may have collapsed after
    // the option went on.
    return m_host.findStorage() && (!m_host.findSelection().isEmpty() || m_selectionScope);
}

void DocumentFindController::switchInSelectionOff(bool withBeep)
{
    m_selectionScope.reset();
    m_host.switchInSelectionOff();
    if (withBeep)
        m_host.beep();
}

void DocumentFindController::inSelectionChanged(bool on)
{
    if (!on) {
        m_selectionScope.reset();
        return;
    }
    // The range is taken once, when the option goes on. Without a usable selection the option is
    // switched back off with a beep.
    const TextRange selection = m_host.findSelection();
    if (selection.isValid() && !selection.isEmpty())
        m_selectionScope = selection;
    else
        switchInSelectionOff(true);
}

void DocumentFindController::findBarShown()
{
    const auto inputs = m_host.findInputs();
    // A scope kept from an earlier showing stays in use. Otherwise the selection becomes the
    // scope, or the option goes off without a beep, since the user asked only for the bar.
    if (inputs && inputs->inSelection && !m_selectionScope) {
        const TextRange selection = m_host.findSelection();
        if (selection.isValid() && !selection.isEmpty())
            m_selectionScope = selection;
        else
            switchInSelectionOff(false);
    }
    refreshFindResults();
}

void DocumentFindController::findBarHidden()
{
    // The delayed refresh is dropped first, so it cannot start new work after the search is
    // cancelled.
    if (m_workItem) {
        m_workItem->cancel();
        m_workItem.reset();
    }
    cancelFindSearch();
    clearCache();
    clearHighlights();
    // cancelFindSearch() has already notified the host, but before the highlights were cleared;
    // this second call lets the views drop them.
    m_host.findStateChanged();
}

void DocumentFindController::documentChanged()
{
    // The scope is a range in the former text and would mark arbitrary text in the new one, so it
    // goes together with the option.
    m_selectionScope.reset();
    clearCache();
    clearHighlights();
    m_host.switchInSelectionOff();
    m_host.findStateChanged();
}

void DocumentFindController::releaseCaches()
{
    // The in-selection scope and the status are kept. The next request finds no cached outcome and
    // searches again.
    clearCache();
    clearHighlights();
    m_host.findStateChanged();
}

void DocumentFindController::textDidChange()
{
    // With the bar hidden nothing needs recounting: a later request builds its key from the
    // revision of that moment.
    if (m_host.isFindBarShown())
        scheduleFindUpdate();
}

TextRange DocumentFindController::clampedToText(TextRange range, qsizetype textLength)
{
    // An invalid range becomes an empty one at the start of the text, so the caller always gets
    // something it can select.
    if (!range.isValid())
        return TextRange{0, 0};
    return range.clampedTo(textLength);
}

void DocumentFindController::waitForQueueForTesting()
{
    // The queue is serial, so this empty task runs after all work posted before it. Results that
    // work has posted to the main thread are still waiting when this returns.
    m_queue.sync([] {});
}
