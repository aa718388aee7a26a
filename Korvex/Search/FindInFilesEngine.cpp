#include "FindInFilesEngine.h"

#include "CompiledRegex.h"
#include "DirectoryWalker.h"
#include "FileTextSearch.h"
#include "GitIgnoreStack.h"
#include "GlobMatcher.h"
#include "ParallelDirectoryWalker.h"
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
#include <any>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

struct Candidate {
    QUrl url;
    QString path;
    QString relativePath;
    QByteArray nativePath;  // the walk's bytes when `path` does not spell the file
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
            // A path that names nothing cannot be judged by it: the replace reads
            // such a file by its bytes.
            if (!m_pending[i].large)
                opens[i] = !m_pending[i].candidate.nativePath.isEmpty() || Document::canOpen(m_pending[i].candidate.url);
        });
        for (std::size_t i = 0; i < m_pending.size() && !m_full; ++i) {
            if (m_pending[i].large) {
                // Counted on its own: `truncated` is kept for the limits, and
                // the summary names a skipped file as what it is.
                ++m_collected.skippedLargeFiles;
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
                   : collector.addCandidate(Candidate{QUrl::fromLocalFile(entry.path), entry.path,
                                                      relative.toString(), entry.nativePath});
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

// The ".gitignore" files that hold in one folder, the root's first: each
// folder of a parallel walk hands its own list down, so no thread needs to
// know where another one is in the tree.
using IgnoreFiles = std::vector<std::shared_ptr<const GitIgnoreFile>>;

bool ignoredBy(const IgnoreFiles& files, QStringView relativePath)
{
    bool ignored = false;
    for (const std::shared_ptr<const GitIgnoreFile>& file : files)
        GitIgnoreMatcher::apply(*file, relativePath, ignored);
    return ignored;
}

// A folder search: folders are listed, filtered and their files read and
// searched by a pool of threads at once, the earliest in walk order first;
// the files then settle in walk order, so that the limits fall where a
// one-by-one search would put them and the groups can be handed out early.
class PipelinedSearch {
public:
    PipelinedSearch(const Run& run, const FindInFilesOptions& options, const FileTextSearch& search,
                    const SearchCancellation* cancellation, const FindInFilesEngine::Progress& progress,
                    const FindInFilesEngine::Found& found)
        : m_run(run), m_options(options), m_search(search), m_cancellation(cancellation), m_progress(progress)
        , m_found(found), m_prefix(run.rootPath.endsWith(u'/') ? run.rootPath : run.rootPath + u'/')
    {
    }

    // Fills `listed` with the files taken from the walk; false when the outcome
    // is final (cancelled, an error, the match limit).
    bool run(FindInFilesOutcome& outcome, QSet<QString>& listed)
    {
        const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<Platform::ReadBuffer> buffers(threads);
        const std::function<bool()> cancelTest = [this] { return isCancelled(m_cancellation); };
        const bool globbed = !m_run.include.empty() || !m_run.exclude.empty();
        ParallelDirectoryWalker::Visitor visitor;
        visitor.enterFolder = [this](const DirectoryWalker::Entry& folder, ParallelDirectoryWalker::Scope& scope) {
            if (skippedNames().contains(folder.name))
                return false;
            if (!m_options.useGitIgnore)
                return true;
            const QStringView relative = relativeOf(folder.path);
            const auto inherited = std::static_pointer_cast<const IgnoreFiles>(scope);
            // A folder's own rules may hold for the folder itself.
            if (auto own = readGitIgnore(folder.path, relative)) {
                auto files = std::make_shared<IgnoreFiles>(*inherited);
                files->push_back(std::make_shared<const GitIgnoreFile>(std::move(*own)));
                scope = std::move(files);
            }
            return !ignoredBy(*std::static_pointer_cast<const IgnoreFiles>(scope), relative);
        };
        visitor.keepFile = [this, globbed](const DirectoryWalker::Entry& file, const ParallelDirectoryWalker::Scope& scope) {
            // FIFOs, sockets and devices could block a read or never end: not candidates.
            if (!file.isRegularFile)
                return false;
            const QStringView relative = relativeOf(file.path);
            if (m_options.useGitIgnore && ignoredBy(*std::static_pointer_cast<const IgnoreFiles>(scope), relative))
                return false;
            if (globbed && !passesGlobs(relative, m_run.include, m_run.exclude))
                return false;
            m_keptFiles.fetch_add(1, std::memory_order_relaxed);
            return true;
        };
        visitor.work = [&](ParallelDirectoryWalker::File& file, std::size_t thread) {
            file.result = process(file.entry, buffers[thread], cancelTest);
            // Only the files whose groups show it keep their path; the folder closes now.
            file.entry.folder.reset();
            if (m_progress) {
                const std::lock_guard guard(m_progressLock);
                ++m_done;
                if (m_done % 25 == 0)
                    m_progress(m_done, m_keptFiles.load(std::memory_order_relaxed));
            }
        };
        visitor.inOrder = [&](ParallelDirectoryWalker::File& file) {
            return settle(std::any_cast<Settled&>(file.result), file.entry.path, listed);
        };
        visitor.settledRun = [this] {
            if (m_found && !m_handOut.empty())
                m_found(std::exchange(m_handOut, {}));
        };
        visitor.isCancelled = [this] { return isCancelled(m_cancellation); };

        std::shared_ptr<const IgnoreFiles> rootRules;
        if (m_options.useGitIgnore) {
            auto files = std::make_shared<IgnoreFiles>();
            if (auto own = readGitIgnore(QDir::cleanPath(m_run.rootPath), QStringView()))
                files->push_back(std::make_shared<const GitIgnoreFile>(std::move(*own)));
            rootRules = std::move(files);
        }
        const auto ending = ParallelDirectoryWalker::walk(
            m_run.rootPath, DirectoryWalker::Options{!m_options.hiddenFiles, false}, rootRules, visitor, threads);
        if (ending == ParallelDirectoryWalker::Ending::cancelled) {
            outcome.cancelled = true;
            return false;
        }
        outcome = std::move(m_merged);
        // While the walk runs the total grows; the last report names the files
        // the search took, as a search of a known list would.
        if (m_progress)
            m_progress(m_acceptedInOrder, m_acceptedInOrder);
        return !m_mergeStopped;
    }

private:
    // What a file came to.
    struct Settled {
        bool large = false;  // over the size limit: counted, never read
        bool accepted = false;  // canOpen says yes
        std::optional<Slot> slot;
    };

    QStringView relativeOf(const QString& path) const
    {
        return path.startsWith(m_prefix) ? QStringView(path).mid(m_prefix.size()) : QStringView(path);
    }

    std::optional<GitIgnoreFile> readGitIgnore(const QString& folderPath, QStringView relative)
    {
        const QString path = folderPath + QStringLiteral("/.gitignore");
        // Most folders have none: only reading one waits for the other threads.
        if (::access(QFile::encodeName(path).constData(), F_OK) != 0)
            return std::nullopt;
        // Reading the rules splits lines with one shared expression: one thread at a time.
        const std::lock_guard guard(m_gitIgnoreLock);
        return GitIgnoreMatcher::readFile(path, relative.toString());
    }

    // A file in walk order, merged into the outcome as gather() merges a list:
    // the size skips and the file limit over every file up to the limit, the
    // groups up to an error, a stop or the match limit. The groups merged are
    // handed out. False ends the walk, at the file limit.
    bool settle(Settled& item, const QString& path, QSet<QString>& listed)
    {
        if (item.large) {
            ++m_merged.skippedLargeFiles;  // named as skipped, not as a limit
            return true;
        }
        if (!item.accepted)
            return true;
        if (!m_run.overrides.isEmpty())
            listed.insert(path);
        const bool full = ++m_acceptedInOrder >= FindInFilesEngine::maximumFiles;
        if (full)
            m_merged.truncated = true;
        if (!item.slot || m_mergeStopped)
            return !full;
        const Slot& slot = *item.slot;
        ++m_merged.filesScanned;
        if (slot.error) {
            m_merged.error = slot.error;
            m_mergeStopped = true;
        } else if (slot.cancelled) {
            m_merged.cancelled = true;
            m_mergeStopped = true;
        } else {
            m_merged.truncated = m_merged.truncated || slot.truncated;
            if (slot.group) {
                m_mergedMatches += qsizetype(slot.group->matches.size());
                m_merged.groups.push_back(slot.group);
                if (m_found)
                    m_handOut.push_back(slot.group);
            }
            if (m_mergedMatches >= FindInFilesEngine::maximumMatches) {
                m_merged.truncated = true;
                m_mergeStopped = true;
            }
        }
        return !full;
    }

    Settled process(const DirectoryWalker::Entry& entry, Platform::ReadBuffer& buffer,
                    const std::function<bool()>& cancelTest) const
    {
        Settled item;
        if (isCancelled(m_cancellation)) {
            item.accepted = true;
            item.slot = Slot{nullptr, false, true, std::nullopt};
            return item;
        }
        const auto test = m_cancellation ? cancelTest : std::function<bool()>();
        // canOpen's tests with its answers, in fewer system calls: a file the
        // extension lists do not refuse is opened and measured in one go, and the
        // MIME table (one lock for every thread) is asked only when the bytes alone
        // cannot decide, since it never refuses a name.
        const std::optional<bool> listed = DocumentFileTypes::canOpenByExtension(entry.name);
        const auto byName = [&] {
            return listed ? *listed : DocumentFileTypes::canOpenByName(entry.name).value_or(false);
        };
        std::optional<RegularFile> file;
        if (listed != false) {
            // By the bytes the walk found: a name that is not UTF-8 opens too.
            auto opened = entry.folder ? RegularFile::openAt(entry.folder->descriptor(),
                                                             entry.systemName().constData(), entry.path)
                                       : RegularFile::openAt(AT_FDCWD, entry.systemPath().constData(), entry.path);
            if (opened)
                file.emplace(std::move(*opened));
        }
        qint64 size = 0;
        if (file) {
            size = file->size();
        } else {
            struct stat info {};
            if (::stat(entry.systemPath().constData(), &info) != 0 || !S_ISREG(info.st_mode))
                return item;
            size = info.st_size;
        }
        // The size limit comes before the name, as in canOpen.
        if (size > FindInFilesEngine::maximumFileSize) {
            item.large = true;
            return item;
        }
        if (listed == false)
            return item;
        const QUrl url = m_run.overrides.isEmpty() ? QUrl() : QUrl::fromLocalFile(entry.path);
        if (const auto open = m_run.overrides.constFind(url); open != m_run.overrides.constEnd()) {
            // An open document's text wins over the disk, once the file qualifies.
            item.accepted = listed.value_or(false) || Document::looksLikeTextFile(url) || byName();
            if (item.accepted)
                item.slot = slotOf(entry, url, m_search.searchText(open.value(), test));
            return item;
        }
        if (!file) {
            // canOpen takes a file by its name without opening it.
            item.accepted = byName();
            return item;
        }
        const auto [bytes, failed] = readWhole(*file, buffer);
        file.reset();
        // What canOpen would sniff: the first bytes, or none when reading failed.
        item.accepted = listed.value_or(false)
                        || Document::looksLikeText(bytes.first(std::min<qsizetype>(bytes.size(), 8192)))
                        || byName();
        if (!item.accepted || failed)
            return item;
        if (auto found = m_search.searchBytes(bytes, test))
            item.slot = slotOf(entry, url, std::move(*found));
        return item;
    }

    // The walk leaves URLs and relative paths to be made for the few files with matches.
    Slot slotOf(const DirectoryWalker::Entry& entry, const QUrl& url, FileTextSearch::Result&& found) const
    {
        Candidate candidate{url, entry.path, QString()};
        if (!found.matches.empty())
            candidate.relativePath = relativeOf(entry.path).toString();
        return ::slotFor(candidate, std::move(found));
    }

    const Run& m_run;
    const FindInFilesOptions& m_options;
    const FileTextSearch& m_search;
    const SearchCancellation* m_cancellation;
    const FindInFilesEngine::Progress& m_progress;
    const FindInFilesEngine::Found& m_found;
    const QString m_prefix;

    std::mutex m_gitIgnoreLock;
    std::atomic<qsizetype> m_keptFiles{0};
    std::mutex m_progressLock;
    qsizetype m_done = 0;

    // In walk order, under the walk's own lock.
    FindInFilesOutcome m_merged;
    bool m_mergeStopped = false;
    qsizetype m_acceptedInOrder = 0;
    qsizetype m_mergedMatches = 0;
    std::vector<std::shared_ptr<FindInFilesGroup>> m_handOut;  // merged, not yet handed out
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

// Whether the replace would change a file the walk reached by bytes that are not
// UTF-8: read by those bytes, judged as any other file.
bool wouldChange(const Candidate& file, const std::function<SearchEngine::ReplaceAllResult(const QString&)>& replaceText)
{
    if (DocumentFileTypes::canOpenByExtension(QFileInfo(file.path).fileName()) == false)
        return false;
    auto opened = RegularFile::openAt(AT_FDCWD, file.nativePath.constData(), file.path);
    if (!opened)
        return false;
    const auto bytes = opened->readAll(FindInFilesEngine::maximumFileSize + 1);
    if (!bytes || !Document::looksLikeText(*bytes))
        return false;
    const TextEncoding::Detection detection = TextEncoding::detectAndDecode(*bytes);
    if (!detection.text)
        return false;
    const auto replaced = replaceText(*detection.text);
    return replaced.error || (replaced.text && replaced.count >= 1);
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
        if (!file.nativePath.isEmpty()) {
            // Its path cannot be written down for the undo, which could then never
            // give it back: left alone, and named, when it has something to replace.
            if (wouldChange(file, replaceText))
                result.skippedUndecodableFiles.append(file.url);
            continue;
        }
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
