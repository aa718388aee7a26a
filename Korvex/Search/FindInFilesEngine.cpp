#include "FindInFilesEngine.h"

#include "CompiledRegex.h"
#include "DirectoryWalker.h"
#include "GitIgnoreMatcher.h"
#include "GlobMatcher.h"
#include "ReplaceJournal.h"
#include "SearchCancellation.h"
#include "SearchEngine.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Dispatch.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

Collected collectFiles(const Run& run, const FindInFilesOptions& options, const SearchCancellation* cancellation)
{
    Collected collected;
    FileCollector collector(collected);
    const GitIgnoreMatcher gitignore(run.root, options.useGitIgnore);
    const QString prefix = run.rootPath.endsWith(u'/') ? run.rootPath : run.rootPath + u'/';
    DirectoryWalker::walk(run.rootPath, DirectoryWalker::Options{!options.hiddenFiles, true},
                          [&](const DirectoryWalker::Entry& entry) {
        if (isCancelled(cancellation)) {
            collected.cancelled = true;
            return DirectoryWalker::Step::stop;
        }
        const QString relative = entry.path.startsWith(prefix) ? entry.path.mid(prefix.size()) : entry.path;
        if (entry.isDirectory) {
            if (skippedNames().contains(entry.name))
                return DirectoryWalker::Step::skip;
            if (options.useGitIgnore && gitignore.isIgnored(relative, true))
                return DirectoryWalker::Step::skip;
            return DirectoryWalker::Step::enter;
        }
        // FIFOs, sockets and devices could block a read or never end: not candidates.
        if (!entry.isRegularFile)
            return DirectoryWalker::Step::skip;
        if (options.useGitIgnore && gitignore.isIgnored(relative, false))
            return DirectoryWalker::Step::skip;
        if (!passesGlobs(relative, run.include, run.exclude))
            return DirectoryWalker::Step::skip;
        const bool goOn = entry.size && *entry.size > FindInFilesEngine::maximumFileSize
                              ? collector.addLargeFile()
                              : collector.addCandidate(Candidate{QUrl::fromLocalFile(entry.path), entry.path, relative});
        return goOn ? DirectoryWalker::Step::enter : DirectoryWalker::Step::stop;
    });
    collector.flush();
    return collected;
}

// Plain ASCII without NUL or ESC reads the same in every encoding detection can
// pick, and without a NUL it counts as text: such bytes (most source files) are
// widened in one pass, checked as they go. None when the bytes are anything else.
std::optional<QString> plainASCIIText(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    QString text(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i escape = _mm_set1_epi8(0x1B);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, escape));
        // The sign bit is set for bytes >= 0x80.
        if (_mm_movemask_epi8(_mm_or_si128(v, special)) != 0)
            return std::nullopt;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 || b == 0 || b == 0x1B)
            return std::nullopt;
        out[i] = b;
    }
    return text;
}

// The text of a file as the search sees it; none for unreadable, binary-looking
// or undecodable files.
std::optional<QString> readSearchText(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::nullopt;
    if (auto text = plainASCIIText(*bytes))
        return text;
    if (!Document::looksLikeText(*bytes))
        return std::nullopt;
    return TextEncoding::detectAndDecode(*bytes).text;
}

struct Slot {
    std::shared_ptr<FindInFilesGroup> group;
    bool truncated = false;
    bool cancelled = false;
    std::optional<QString> error;
};

void searchCandidates(const std::vector<Candidate>& candidates, const Run& run, const QString& query,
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
            const std::lock_guard guard(lock);
            slots[i] = Slot{nullptr, false, true, std::nullopt};
            return;
        }
        const Candidate& candidate = candidates[i];
        std::optional<QString> text;
        if (const auto it = run.overrides.constFind(candidate.url); it != run.overrides.constEnd())
            text = it.value();
        else
            text = readSearchText(candidate.path);
        if (!text)
            return;
        const FindOutcome found = SearchEngine::find(*text, query, run.findOptions, FindInFilesEngine::matchesPerFile,
                                                     cancellation ? cancelTest : std::function<bool()>());
        Slot slot{nullptr, found.truncated, found.cancelled, found.error};
        if (!found.ranges.empty()) {
            slot.group = std::make_shared<FindInFilesGroup>(candidate.url, candidate.relativePath);
            for (SearchResultRow& row : SearchEngine::rows(found, *text, FindInFilesEngine::matchesPerFile))
                slot.group->matches.push_back(FindInFilesMatch{row.range, row.line, row.column,
                                                               std::move(row.lineText), row.matchRangeInLine});
        }
        const std::lock_guard guard(lock);
        slots[i] = std::move(slot);
        ++done;
        if (progress && (done == total || done % 25 == 0))
            progress(done, total);
    });

    qsizetype matches = outcome.matchCount();
    for (std::optional<Slot>& slot : slots) {
        if (!slot)
            continue;
        ++outcome.filesScanned;
        if (slot->error) {
            outcome.error = slot->error;
            return;
        }
        if (slot->cancelled) {
            outcome.cancelled = true;
            return;
        }
        outcome.truncated = outcome.truncated || slot->truncated;
        if (slot->group) {
            matches += qsizetype(slot->group->matches.size());
            outcome.groups.push_back(std::move(slot->group));
        }
        if (matches >= FindInFilesEngine::maximumMatches) {
            outcome.truncated = true;
            return;
        }
    }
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
                                             const SearchCancellation* cancellation, const Progress& progress)
{
    FindInFilesOutcome outcome;
    const auto run = prepare(root, options, overrides);
    if (!run) {
        outcome.error = run.error();
        return outcome;
    }
    std::vector<Candidate> candidates;
    if (options.openTabsOnly) {
        candidates = overrideCandidates(*run, {});
    } else {
        Collected collected = collectFiles(*run, options, cancellation);
        outcome.skippedLargeFiles = collected.skippedLargeFiles;
        outcome.truncated = collected.truncated;
        if (collected.cancelled) {
            outcome.cancelled = true;
            return outcome;
        }
        QSet<QString> collectedPaths;
        for (const Candidate& file : collected.files)
            collectedPaths.insert(file.path);
        candidates = std::move(collected.files);
        for (Candidate& open : overrideCandidates(*run, collectedPaths))
            candidates.push_back(std::move(open));
    }
    searchCandidates(candidates, *run, options.query, cancellation, progress, outcome);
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
    const auto replaceText = [&](const QString& text) {
        return SearchEngine::replaceAll(text, options.query, run->findOptions, replacementTemplate, preserveCase,
                                        matchesPerFile);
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
    const std::unique_ptr<ReplaceJournal> journal = ReplaceJournal::make();
    if (!journal) {
        result.errors.append(Localization::string(QStringLiteral("無法建立備份資料夾")));
        return result;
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
        if (modifiedURLs.contains(file.url) || modifiedURLs.contains(standardizedFileURL(file.url))) {
            result.skippedModifiedFiles.append(file.url);
            continue;
        }
        const auto bytes = RegularFile::read(file.path);
        if (!bytes || !Document::looksLikeText(*bytes))
            continue;
        const TextEncoding::Detection detection = TextEncoding::detectAndDecode(*bytes);
        if (!detection.text)
            continue;
        const auto replaced = replaceText(*detection.text);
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
        if (!journal->add(file.path, *bytes)) {
            result.errors.append(fileEntry(file.url, Localization::string(QStringLiteral("無法建立備份"))));
            continue;
        }
        if (const auto written = Platform::writeFileAtomically(file.path, *encoded); !written) {
            result.errors.append(fileEntry(file.url, written.error().description));
            continue;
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
