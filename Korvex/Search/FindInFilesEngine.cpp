#include "FindInFilesEngine.h"

#include "CompiledRegex.h"
#include "DirectoryWalker.h"
#include "FileTextSearch.h"
#include "GitIgnoreStack.h"
#include "GlobMatcher.h"
#include "ReplaceJournal.h"
#include "SearchCancellation.h"
#include "SearchEngine.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileNames.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/ReadBuffer.h>
#include <Platform/Foundation/RealPath.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <cstdlib>
#include <sys/stat.h>


namespace {

struct Candidate {
    QUrl url;
    QString path;
    QString relativePath;
};

// Folders never entered, whatever the options.
const QSet<QString>& skippedNames()
{
    static const QSet<QString> names{QStringLiteral(".git"),   QStringLiteral(".svn"),         QStringLiteral(".hg"),
                                     QStringLiteral(".build"), QStringLiteral("build"),        QStringLiteral("DerivedData"),
                                     QStringLiteral("node_modules")};
    return names;
}

bool isCancelled(const SearchCancellation* cancellation)
{
    return cancellation && cancellation->isCancelled();
}

// What a run works with, built once before anything is read.
struct Run {
    QUrl root;
    QString rootPath;
    FindOptions findOptions;
    std::vector<GlobMatcher> include;
    std::vector<GlobMatcher> exclude;
    QHash<QUrl, QString> overrides;  // standardized keys
};

std::expected<Run, QString> prepare(const QUrl& root, const FindInFilesOptions& options,
                                    const QHash<QUrl, QString>& overrides)
{
    if (options.regex && !options.query.isEmpty()) {
        if (const auto compiled = CompiledRegex::compile(options.query, options.caseSensitive, options.multiLine);
            !compiled)
            return std::unexpected(compiled.error());
    }
    Run run;
    run.root = FindInFilesEngine::standardizedFileURL(root);
    run.rootPath = run.root.toLocalFile();
    run.findOptions = options.findOptions();
    run.include = GlobMatcher::list(options.includePatterns);
    run.exclude = GlobMatcher::list(options.excludePatterns);
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        run.overrides.insert(FindInFilesEngine::standardizedFileURL(it.key()), it.value());
    return run;
}

// The open documents whose paths pass the globs, in plain path order; in folder
// mode without the ones the walk already listed.
std::vector<Candidate> overrideCandidates(const Run& run, const QSet<QString>& collectedPaths)
{
    std::vector<Candidate> out;
    for (auto it = run.overrides.begin(); it != run.overrides.end(); ++it) {
        const QString path = it.key().toLocalFile();
        if (collectedPaths.contains(path))
            continue;
        const QString relative = FindInFilesEngine::relativePath(it.key(), run.root);
        if (passesGlobs(relative, run.include, run.exclude))
            out.push_back(Candidate{it.key(), path, relative});
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    return out;
}

struct Collected {
    std::vector<Candidate> files;
    qsizetype skippedLargeFiles = 0;
    bool truncated = false;
    bool cancelled = false;
};

// The walk's files in walk order. Whether the document model opens a file is
// decided for batches of files at once on the pool (it may look at the file's
// first bytes), then the batch is taken in walk order, so the limits fall
// exactly where a one-by-one walk would put them.
class FileCollector {
public:
    explicit FileCollector(Collected& collected) : m_collected(collected) {}

    // Returns false once the file limit is reached.
    bool addCandidate(Candidate candidate)
    {
        m_pending.push_back(Pending{std::move(candidate), false});
        return m_pending.size() < kBatch || flush();
    }
    bool addLargeFile()
    {
        m_pending.push_back(Pending{{}, true});
        return m_pending.size() < kBatch || flush();
    }

    bool flush()
    {
        std::vector<char> opens(m_pending.size(), 0);
        Platform::Dispatch::concurrentPerform(m_pending.size(), [&](size_t i) {
            if (!m_pending[i].large)
                opens[i] = Document::canOpen(m_pending[i].candidate.url);
        });
        for (std::size_t i = 0; i < m_pending.size() && !m_full; ++i) {
            if (m_pending[i].large) {
                ++m_collected.skippedLargeFiles;
                m_collected.truncated = true;
            } else if (opens[i]) {
                m_collected.files.push_back(std::move(m_pending[i].candidate));
                if (qsizetype(m_collected.files.size()) >= FindInFilesEngine::maximumFiles) {
                    m_collected.truncated = true;
                    m_full = true;
                }
            }
        }
        m_pending.clear();
        return !m_full;
    }

private:
    static constexpr std::size_t kBatch = 512;
    struct Pending {
        Candidate candidate;
        bool large = false;
    };
    Collected& m_collected;
    std::vector<Pending> m_pending;
    bool m_full = false;
};

// Walks the root with the filters of every run (hidden files, folders never
// entered, ".gitignore", globs) and hands each remaining regular file to
// `onFile` with its relative path (a view into the entry's path), which answers
// whether to go on. False when cancelled.
bool walkFiles(const Run& run, const FindInFilesOptions& options, bool wantSize, const SearchCancellation* cancellation,
               const std::function<bool(const DirectoryWalker::Entry&, QStringView relative)>& onFile)
{
    bool cancelled = false;
    std::optional<GitIgnoreStack> gitignore;
    if (options.useGitIgnore)
        gitignore.emplace(run.rootPath);
    const QString prefix = run.rootPath.endsWith(u'/') ? run.rootPath : run.rootPath + u'/';
    const bool globbed = !run.include.empty() || !run.exclude.empty();
    DirectoryWalker::walk(run.rootPath, DirectoryWalker::Options{!options.hiddenFiles, wantSize},
                          [&](const DirectoryWalker::Entry& entry) {
        if (isCancelled(cancellation)) {
            cancelled = true;
            return DirectoryWalker::Step::stop;
        }
        const QStringView relative =
            entry.path.startsWith(prefix) ? QStringView(entry.path).mid(prefix.size()) : QStringView(entry.path);
        if (entry.isDirectory) {
            if (skippedNames().contains(entry.name))
                return DirectoryWalker::Step::skip;
            if (gitignore) {
                gitignore->reachFolder(relative);
                if (gitignore->isIgnored(relative))
                    return DirectoryWalker::Step::skip;
            }
            return DirectoryWalker::Step::enter;
        }
        // FIFOs, sockets and devices could block a read or never end: not candidates.
        if (!entry.isRegularFile)
            return DirectoryWalker::Step::skip;
        if (gitignore && gitignore->isIgnored(relative))
            return DirectoryWalker::Step::skip;
        if (globbed && !passesGlobs(relative, run.include, run.exclude))
            return DirectoryWalker::Step::skip;
        return onFile(entry, relative) ? DirectoryWalker::Step::enter : DirectoryWalker::Step::stop;
    });
    return !cancelled;
}

Collected collectFiles(const Run& run, const FindInFilesOptions& options, const SearchCancellation* cancellation)
{
    Collected collected;
    FileCollector collector(collected);
    collected.cancelled = !walkFiles(run, options, true, cancellation, [&](const DirectoryWalker::Entry& entry,
                                                                           QStringView relative) {
        return entry.size && *entry.size > FindInFilesEngine::maximumFileSize
                   ? collector.addLargeFile()
                   : collector.addCandidate(
                         Candidate{QUrl::fromLocalFile(entry.path), entry.path, relative.toString()});
    });
    collector.flush();
    return collected;
}

struct Slot {
    std::shared_ptr<FindInFilesGroup> group;
    bool truncated = false;
    bool cancelled = false;
    std::optional<QString> error;
};

Slot slotFor(const Candidate& candidate, FileTextSearch::Result&& found)
{
    Slot slot{nullptr, found.truncated, found.cancelled, std::move(found.error)};
    if (!found.matches.empty()) {
        // The walk leaves URLs to be made for the few files with matches.
        slot.group = std::make_shared<FindInFilesGroup>(
            candidate.url.isEmpty() ? QUrl::fromLocalFile(candidate.path) : candidate.url, candidate.relativePath);
        slot.group->matches = std::move(found.matches);
    }
    return slot;
}

// Adds the slots, in candidate order, to the outcome, stopping where the
// engine's rules stop a search: an error, a cancellation, the match limit.
// Returns false once stopped.
bool gather(std::vector<std::optional<Slot>>& slots, FindInFilesOutcome& outcome)
{
    qsizetype matches = outcome.matchCount();
    for (std::optional<Slot>& slot : slots) {
        if (!slot)
            continue;
        ++outcome.filesScanned;
        if (slot->error) {
            outcome.error = slot->error;
            return false;
        }
        if (slot->cancelled) {
            outcome.cancelled = true;
            return false;
        }
        outcome.truncated = outcome.truncated || slot->truncated;
        if (slot->group) {
            matches += qsizetype(slot->group->matches.size());
            outcome.groups.push_back(std::move(slot->group));
        }
        if (matches >= FindInFilesEngine::maximumMatches) {
            outcome.truncated = true;
            return false;
        }
    }
    return true;
}

// Texts already in memory (open documents), searched in parallel.
void searchTexts(const std::vector<Candidate>& candidates, const Run& run, const FileTextSearch& search,
                 const SearchCancellation* cancellation, const FindInFilesEngine::Progress& progress,
                 FindInFilesOutcome& outcome)
{
    std::vector<std::optional<Slot>> slots(candidates.size());
    std::mutex lock;
    qsizetype done = 0;
    const auto total = qsizetype(candidates.size());
    const std::function<bool()> cancelTest = [cancellation] { return isCancelled(cancellation); };
    Platform::Dispatch::concurrentPerform(candidates.size(), [&](size_t i) {
        if (isCancelled(cancellation)) {
            slots[i] = Slot{nullptr, false, true, std::nullopt};
            return;
        }
        slots[i] = slotFor(candidates[i], search.searchText(run.overrides.value(candidates[i].url),
                                                            cancellation ? cancelTest : std::function<bool()>()));
        const std::lock_guard guard(lock);
        ++done;
        if (progress && (done == total || done % 25 == 0))
            progress(done, total);
    });
    gather(slots, outcome);
}

// The whole of an opened file, read into `buffer`: its bytes, and whether a
// read failed (the bytes are then what was read).
struct ReadBytes {
    QByteArrayView bytes;
    bool failed = false;
};
ReadBytes readWhole(RegularFile& file, Platform::ReadBuffer& buffer)
{
    const qsizetype expected = qsizetype(file.size());
    qsizetype filled = 0;
    if (!buffer.reserve(expected + 1))
        return ReadBytes{{}, true};
    while (true) {
        if (filled == buffer.capacity() && !buffer.reserve(buffer.capacity() * 2, filled))
            return ReadBytes{QByteArrayView(buffer.data(), filled), true};
        const auto got = file.readSome(buffer.data() + filled, buffer.capacity() - filled);
        if (!got)
            return ReadBytes{QByteArrayView(buffer.data(), filled), true};
        if (*got == 0)
            break;
        filled += *got;
        // A regular file reads short only at its end: a read that stopped short
        // where the size said the file ends needs no second read to prove it.
        if (filled == expected && filled < buffer.capacity())
            break;
    }
    return ReadBytes{QByteArrayView(buffer.data(), filled), false};
}

// A folder search: the walk runs on a thread of its own and hands each file on
// as soon as it is found, so reading and searching overlap the walk. Workers
// take files in walk order; the outcome is put together in that order at the
// end, so the limits fall where a one-by-one search would put them.
class PipelinedSearch {
public:
    PipelinedSearch(const Run& run, const FindInFilesOptions& options, const FileTextSearch& search,
                    const SearchCancellation* cancellation, const FindInFilesEngine::Progress& progress,
                    const FindInFilesEngine::Found& found)
        : m_run(run), m_options(options), m_search(search), m_cancellation(cancellation), m_progress(progress)
        , m_found(found)
    {
    }

    // Fills `listed` with the files taken from the walk; false when the outcome
    // is final (cancelled, an error, the match limit).
    bool run(FindInFilesOutcome& outcome, QSet<QString>& listed)
    {
        std::thread walker([this] { walk(); });
        const auto workers = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        Platform::Dispatch::concurrentPerform(workers, [this](size_t) { work(); });
        walker.join();
        if (m_walkCancelled) {
            outcome.cancelled = true;
            return false;
        }
        std::vector<std::optional<Slot>> slots;
        qsizetype accepted = 0;
        for (std::size_t i = 0; i < m_items.size() && accepted < FindInFilesEngine::maximumFiles; ++i) {
            Item& item = m_items[i];
            if (item.large) {
                ++outcome.skippedLargeFiles;
                outcome.truncated = true;
                continue;
            }
            if (!item.accepted)
                continue;
            if (!m_run.overrides.isEmpty())
                listed.insert(item.candidate.path);
            if (++accepted >= FindInFilesEngine::maximumFiles)
                outcome.truncated = true;
            slots.push_back(std::move(item.slot));
        }
        // While the walk runs the total grows; the last report names the files
        // the search took, as a search of a known list would.
        if (m_progress)
            m_progress(accepted, accepted);
        return gather(slots, outcome);
    }

private:
    struct Item {
        Candidate candidate;  // without its relative path until it has matches
        qsizetype relativeFrom = 0;  // where the relative path starts in candidate.path
        QString name;
        std::shared_ptr<const DirectoryWalker::OpenFolder> folder;  // open while the item waits, when the walk could
        bool large = false;  // over the size limit: counted, never read
        bool accepted = false;  // canOpen says yes
        std::optional<Slot> slot;
        bool settled = false;  // processed; read under the lock
    };

    // Items reach the workers in batches: waking a sleeping worker costs more
    // than searching a small file.
    void publish(Item item)
    {
        m_pending.push_back(std::move(item));
        if (m_pending.size() >= kBatch)
            flush();
    }
    void flush()
    {
        const std::lock_guard guard(m_lock);
        for (Item& item : m_pending)
            m_items.push_back(std::move(item));
        m_pending.clear();
        m_ready.notify_all();
    }

    void walk()
    {
        m_walkCancelled = !walkFiles(m_run, m_options, false, m_cancellation, [this](const DirectoryWalker::Entry& entry,
                                                                                     QStringView relative) {
            // The relative path is copied out only for the few files with matches.
            publish(Item{Candidate{QUrl(), entry.path, QString()}, entry.path.size() - relative.size(), entry.name,
                         entry.folder, false, false, std::nullopt});
            // The workers measure and judge the files; the walk stops once they
            // have accepted as many as a search takes, since those are then all
            // among the files already handed out.
            return m_accepted.load(std::memory_order_relaxed) < FindInFilesEngine::maximumFiles;
        });
        flush();
        const std::lock_guard guard(m_lock);
        m_walkDone = true;
        m_ready.notify_all();
    }

    void work()
    {
        // One buffer for every file this worker reads, given back when the run ends.
        Platform::ReadBuffer buffer;
        const std::function<bool()> cancelTest = [this] { return isCancelled(m_cancellation); };
        while (true) {
            std::size_t first = 0;
            std::size_t end = 0;
            std::array<Item*, 16> taken{};
            {
                std::unique_lock guard(m_lock);
                m_ready.wait(guard, [this] { return m_next < m_items.size() || m_walkDone; });
                if (m_next >= m_items.size())
                    return;
                // Several small steps per visit, fewer when the walk has handed out little.
                const std::size_t waiting = m_items.size() - m_next;
                first = m_next;
                end = first + std::clamp<std::size_t>(waiting / 8, 1, 16);
                m_next = end;
                for (std::size_t i = first; i < end; ++i)
                    taken[i - first] = &m_items[i];
            }
            for (std::size_t i = 0; i < end - first; ++i) {
                if (!taken[i]->large)
                    process(*taken[i], buffer, cancelTest);
                // A group keeps what it shows of its file; without open documents
                // to compare against nothing else needs the path, and the walk
                // reuses the memory for the files still to come.
                if (m_run.overrides.isEmpty()) {
                    taken[i]->candidate = Candidate{};
                    taken[i]->name = QString();
                }
                taken[i]->folder.reset();
            }
            if (m_found) {
                const std::lock_guard guard(m_lock);
                for (std::size_t i = 0; i < end - first; ++i)
                    taken[i]->settled = true;
                handOutSettled();
            }
            if (m_progress) {
                const std::lock_guard guard(m_lock);
                m_done += qsizetype(end - first);
                if (m_done % 25 < qsizetype(end - first))
                    m_progress(m_done, qsizetype(m_items.size()));
            }
        }
    }

    // Hands out the groups of the settled items at the front, applying the rules
    // run() and gather() apply to the whole list, so that nothing is handed out
    // that the outcome will not hold. Called under the lock.
    void handOutSettled()
    {
        std::vector<std::shared_ptr<FindInFilesGroup>> groups;
        while (!m_handOutStopped && m_handedOut < m_items.size() && m_items[m_handedOut].settled) {
            const Item& item = m_items[m_handedOut++];
            if (item.large || !item.accepted)
                continue;
            const bool stops = item.slot && (item.slot->error || item.slot->cancelled);
            if (stops || m_handOutFiles >= FindInFilesEngine::maximumFiles) {
                m_handOutStopped = true;
                break;
            }
            ++m_handOutFiles;
            if (!item.slot || !item.slot->group)
                continue;
            m_handOutMatches += qsizetype(item.slot->group->matches.size());
            groups.push_back(item.slot->group);
            m_handOutStopped = m_handOutMatches >= FindInFilesEngine::maximumMatches;
        }
        if (!groups.empty())
            m_found(std::move(groups));
    }

    void process(Item& item, Platform::ReadBuffer& buffer, const std::function<bool()>& cancelTest)
    {
        if (isCancelled(m_cancellation)) {
            item.accepted = true;
            item.slot = Slot{nullptr, false, true, std::nullopt};
            return;
        }
        const auto test = m_cancellation ? cancelTest : std::function<bool()>();
        // canOpen's tests with its answers, in fewer system calls: a file the
        // extension lists do not refuse is opened and measured in one go, and the
        // MIME table (one lock for every thread) is asked only when the bytes alone
        // cannot decide, since it never refuses a name.
        const std::optional<bool> listed = DocumentFileTypes::canOpenByExtension(item.name);
        const auto byName = [&] {
            return listed ? *listed : DocumentFileTypes::canOpenByName(item.name).value_or(false);
        };
        std::optional<RegularFile> file;
        if (listed != false) {
            auto opened = item.folder ? RegularFile::openAt(item.folder->descriptor(),
                                                            QFile::encodeName(item.name).constData(), item.candidate.path)
                                      : RegularFile::open(item.candidate.path);
            if (opened)
                file.emplace(std::move(*opened));
        }
        qint64 size = 0;
        if (file) {
            size = file->size();
        } else {
            struct stat info {};
            if (::stat(QFile::encodeName(item.candidate.path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
                return;
            size = info.st_size;
        }
        // The size limit comes before the name, as in canOpen.
        if (size > FindInFilesEngine::maximumFileSize) {
            item.large = true;
            return;
        }
        if (listed == false)
            return;
        if (!m_run.overrides.isEmpty())
            item.candidate.url = QUrl::fromLocalFile(item.candidate.path);
        if (const auto open = m_run.overrides.constFind(item.candidate.url); open != m_run.overrides.constEnd()) {
            // An open document's text wins over the disk, once the file qualifies.
            item.accepted = listed.value_or(false) || Document::looksLikeTextFile(item.candidate.url) || byName();
            if (item.accepted) {
                m_accepted.fetch_add(1, std::memory_order_relaxed);
                item.slot = slotOf(item, m_search.searchText(open.value(), test));
            }
            return;
        }
        if (!file) {
            // canOpen takes a file by its name without opening it.
            item.accepted = byName();
            if (item.accepted)
                m_accepted.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const auto [bytes, failed] = readWhole(*file, buffer);
        file.reset();
        // What canOpen would sniff: the first bytes, or none when reading failed.
        item.accepted = listed.value_or(false)
                        || Document::looksLikeText(bytes.first(std::min<qsizetype>(bytes.size(), 8192)))
                        || byName();
        if (!item.accepted)
            return;
        m_accepted.fetch_add(1, std::memory_order_relaxed);
        if (failed)
            return;
        if (auto found = m_search.searchBytes(bytes, test))
            item.slot = slotOf(item, std::move(*found));
    }

    static Slot slotOf(Item& item, FileTextSearch::Result&& found)
    {
        if (!found.matches.empty())
            item.candidate.relativePath = item.candidate.path.mid(item.relativeFrom);
        return ::slotFor(item.candidate, std::move(found));
    }

    const Run& m_run;
    const FindInFilesOptions& m_options;
    const FileTextSearch& m_search;
    const SearchCancellation* m_cancellation;
    const FindInFilesEngine::Progress& m_progress;
    const FindInFilesEngine::Found& m_found;

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Item> m_items;  // stable addresses while the walk adds more
    std::vector<Item> m_pending;  // the walk's, not yet handed out
    static constexpr std::size_t kBatch = 64;
    std::size_t m_next = 0;
    qsizetype m_done = 0;
    bool m_walkDone = false;
    std::atomic<bool> m_walkCancelled{false};
    std::atomic<qsizetype> m_accepted{0};
    std::size_t m_handedOut = 0;  // items looked at by handOutSettled
    qsizetype m_handOutFiles = 0;
    qsizetype m_handOutMatches = 0;
    bool m_handOutStopped = false;
};

// The file a path reaches, whatever name it goes by.
using FileIdentity = std::pair<dev_t, ino_t>;
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

QString fileEntry(const QUrl& url, const QString& message)
{
    return url.fileName() + QStringLiteral(": ") + message;
}

} // namespace

QUrl FindInFilesEngine::standardizedFileURL(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

QString FindInFilesEngine::relativePath(const QUrl& url, const QUrl& root)
{
    const QString path = standardizedFileURL(url).toLocalFile();
    const QString rootPath = standardizedFileURL(root).toLocalFile();
    if (path == rootPath)
        return QString();
    const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

FindInFilesOutcome FindInFilesEngine::search(const QUrl& root, const FindInFilesOptions& options,
                                             const QHash<QUrl, QString>& overrides,
                                             const SearchCancellation* cancellation, const Progress& progress,
                                             const Found& found)
{
    FindInFilesOutcome outcome;
    const auto run = prepare(root, options, overrides);
    if (!run) {
        outcome.error = run.error();
        return outcome;
    }
    const FileTextSearch fileSearch(options.query, run->findOptions, matchesPerFile);
    if (options.openTabsOnly) {
        searchTexts(overrideCandidates(*run, {}), *run, fileSearch, cancellation, progress, outcome);
        return outcome;
    }
    PipelinedSearch pipeline(*run, options, fileSearch, cancellation, progress, found);
    QSet<QString> listed;
    if (!pipeline.run(outcome, listed))
        return outcome;
    // Open documents outside the walk come last, in path order.
    searchTexts(overrideCandidates(*run, listed), *run, fileSearch, cancellation, progress, outcome);
    return outcome;
}

FindInFilesReplaceResult FindInFilesEngine::replace(const QUrl& root, const FindInFilesOptions& options,
                                                    const QString& replacementTemplate, bool preserveCase,
                                                    const QSet<QUrl>& modifiedURLs,
                                                    const QHash<QUrl, QString>& overrides,
                                                    const SearchCancellation* cancellation, const Progress& progress)
{
    FindInFilesReplaceResult result;
    const auto run = prepare(root, options, overrides);
    if (!run) {
        result.errors.append(run.error());
        return result;
    }
    // A stop request also ends the expression at work inside one long file.
    const std::function<bool()> cancelTest = cancellation ? std::function<bool()>([cancellation] {
        return cancellation->isCancelled();
    }) : std::function<bool()>();
    const auto replaceText = [&](const QString& text) {
        return SearchEngine::replaceAll(text, options.query, run->findOptions, replacementTemplate, preserveCase,
                                        matchesPerFile, cancelTest);
    };
    const auto handleOpenDocument = [&](const Candidate& document) {
        const auto replaced = replaceText(run->overrides.value(document.url));
        if (replaced.error) {
            result.errors.append(fileEntry(document.url, *replaced.error));
        } else if (replaced.text && replaced.count >= 1) {
            result.updatedBuffers.insert(document.url, *replaced.text);
            ++result.changedFiles;
            result.replacements += replaced.count;
        }
    };

    const std::vector<Candidate> openDocuments = overrideCandidates(*run, {});
    if (options.openTabsOnly) {
        const auto total = qsizetype(openDocuments.size());
        for (qsizetype i = 0; i < total; ++i) {
            if (isCancelled(cancellation)) {
                result.cancelled = true;
                return result;
            }
            if (progress && ((i + 1) % 10 == 0 || i + 1 == total))
                progress(i + 1, total);
            handleOpenDocument(openDocuments[std::size_t(i)]);
        }
        return result;
    }

    for (const Candidate& document : openDocuments) {
        if (isCancelled(cancellation)) {
            result.cancelled = true;
            return result;
        }
        handleOpenDocument(document);
    }
    const Collected collected = collectFiles(*run, options, cancellation);
    result.skippedLargeFiles = collected.skippedLargeFiles;
    result.truncated = collected.truncated;
    if (collected.cancelled) {
        result.cancelled = true;
        return result;
    }
    const QString realRoot = Platform::realPath(run->rootPath).value_or(run->rootPath);
    // The undo writes back only inside the folder as it lies now, links resolved.
    const std::unique_ptr<ReplaceJournal> journal = ReplaceJournal::make({realRoot});
    if (!journal) {
        result.errors.append(Localization::string(QStringLiteral("無法建立備份資料夾")));
        return result;
    }
    std::set<FileIdentity> handled;
    for (auto it = run->overrides.begin(); it != run->overrides.end(); ++it) {
        if (const auto identity = identityOf(it.key().toLocalFile()))
            handled.insert(*identity);
    }
    std::set<FileIdentity> modified;
    for (const QUrl& url : modifiedURLs) {
        if (const auto identity = identityOf(standardizedFileURL(url).toLocalFile()))
            modified.insert(*identity);
    }
    bool wrote = false;
    const auto total = qsizetype(collected.files.size());
    for (qsizetype i = 0; i < total; ++i) {
        const Candidate& file = collected.files[std::size_t(i)];
        if (isCancelled(cancellation)) {
            result.cancelled = true;
            break;
        }
        if (progress && ((i + 1) % 10 == 0 || i + 1 == total))
            progress(i + 1, total);
        if (run->overrides.contains(file.url))
            continue;
        const auto identity = identityOf(file.path);
        // Another name (a link, a hard link) of a file already handled, or of an
        // open document's file, which changes in its tab.
        if (!identity || !handled.insert(*identity).second)
            continue;
        if (modifiedURLs.contains(file.url) || modifiedURLs.contains(standardizedFileURL(file.url))
            || modified.contains(*identity)) {
            result.skippedModifiedFiles.append(file.url);
            continue;
        }
        // A link inside the folder to a file elsewhere: never written through.
        if (!Platform::liesUnder(file.path, realRoot)) {
            result.skippedOutsideFiles.append(file.url);
            continue;
        }
        const auto bytes = RegularFile::read(file.path);
        if (!bytes || !Document::looksLikeText(*bytes))
            continue;
        const TextEncoding::Detection detection = TextEncoding::detectAndDecode(*bytes);
        if (!detection.text)
            continue;
        const auto replaced = replaceText(*detection.text);
        if (replaced.cancelled) {
            result.cancelled = true;
            break;
        }
        if (replaced.error) {
            result.errors.append(fileEntry(file.url, *replaced.error));
            continue;
        }
        if (!replaced.text || replaced.count < 1)
            continue;
        const TextEncoding& encoding = detection.encoding;
        auto encoded = encoding.encode(*replaced.text);
        if (!encoded) {
            result.errors.append(fileEntry(
                file.url, Localization::string(QStringLiteral("取代後的文字無法用 %@ 儲存。"))
                              .replace(QStringLiteral("%@"), encoding.name)));
            continue;
        }
        // The mark goes back only where it was, so nothing but the matches changes.
        if (encoding.bom && bytes->startsWith(*encoding.bom))
            encoded->prepend(*encoding.bom);
        // Recorded under its real path: the undo checks that path against the
        // searched folder as it lies then.
        if (!journal->add(Platform::realPath(file.path).value_or(file.path), *bytes, *encoded)) {
            result.errors.append(fileEntry(file.url, Localization::string(QStringLiteral("無法建立備份"))));
            continue;
        }
        if (const auto written = Platform::writeFileAtomically(file.path, *encoded); !written) {
            result.errors.append(fileEntry(file.url, written.error().description));
            continue;
        }
        // The rename gave the file a new identity; a link to it, later in the
        // walk, must still find it handled.
        if (const auto renamed = identityOf(file.path)) {
            handled.insert(*renamed);
            journal->noteWritten(ReplaceJournalFileIdentity{renamed->first, renamed->second});
        }
        ++result.changedFiles;
        result.replacements += replaced.count;
        wrote = true;
    }
    if (wrote) {
        const ReplaceJournal::Finish finished = journal->finish();
        result.journalDirectory = finished.directory;
        if (finished.error)
            result.errors.append(*finished.error);
    } else {
        journal->discard();
    }
    return result;
}
