#include "ReplaceJournal.h"

#include "SearchCancellation.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/UUIDText.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/RealPath.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Record = ReplaceJournalRecord;
using Entry = ReplaceJournalEntry;

std::atomic<bool> undoAvailable{false};

void setUndoAvailable(bool available)
{
    if (undoAvailable.exchange(available) != available)
        Platform::NotificationCenter::defaultCenter().post(ReplaceJournal::undoAvailabilityDidChangeNotification);
}

// Content modification time in nanoseconds; none when it cannot be read.
std::optional<qint64> modificationTime(const QString& path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

bool isUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// What an undo may do with one entry, decided from the disk as it is now.
struct Verdict {
    enum Kind { restore, alreadyBack, changedSince, refused } kind = refused;
    QByteArray backup;
    ReplaceJournalFileIdentity identity;  // of the file to be written
};

Verdict judge(const QString& directory, const Record& record, const Entry& entry)
{
    Verdict verdict;
    if (!Record::isBackupName(entry.backup) || !ReplaceJournal::isAcceptableOriginalPath(entry.original))
        return verdict;
    // Only inside a folder the run searched, as it lies now with every link
    // resolved: a folder swapped for a link leads elsewhere and is refused.
    const auto root = std::find_if(record.roots.begin(), record.roots.end(),
                                   [&](const QString& folder) { return entry.original.startsWith(folder + u'/'); });
    if (root == record.roots.end() || Platform::realPath(*root) != *root)
        return verdict;
    const QString parent = QFileInfo(entry.original).path();
    const auto realParent = Platform::realPath(parent);
    if (!realParent) {
        verdict.kind = Verdict::changedSince;  // its folder is gone
        return verdict;
    }
    if (!isUnder(*realParent, *root) || *realParent != parent)
        return verdict;
    struct stat info {};
    if (::lstat(QFile::encodeName(entry.original).constData(), &info) != 0) {
        verdict.kind = Verdict::changedSince;  // removed since
        return verdict;
    }
    if (S_ISLNK(info.st_mode))
        return verdict;  // never written through
    if (!S_ISREG(info.st_mode)) {
        verdict.kind = Verdict::changedSince;
        return verdict;
    }
    verdict.identity = ReplaceJournalFileIdentity{info.st_dev, info.st_ino};
    if (entry.backupDigest.isEmpty() || entry.backupSize < 0)
        return verdict;
    if (info.st_size == entry.backupSize) {
        const auto current = RegularFile::read(entry.original, entry.backupSize + 1, RegularFile::Links::refuse);
        if (current && current->size() == entry.backupSize && ReplaceJournal::digestOf(*current) == entry.backupDigest) {
            verdict.kind = Verdict::alreadyBack;  // never written (the run stopped first), or given back
            return verdict;
        }
    }
    // The backup must still hold what it held when it was made.
    const auto backup = RegularFile::read(directory + u'/' + entry.backup, entry.backupSize + 1,
                                          RegularFile::Links::refuse);
    if (!backup || backup->size() != entry.backupSize || ReplaceJournal::digestOf(*backup) != entry.backupDigest)
        return verdict;
    verdict.backup = *backup;
    const bool sameFile = !entry.written || *entry.written == verdict.identity;
    if (!sameFile || entry.digest.isEmpty() || entry.size < 0 || info.st_size != entry.size) {
        verdict.kind = Verdict::changedSince;
        return verdict;
    }
    const auto current = RegularFile::read(entry.original, entry.size + 1, RegularFile::Links::refuse);
    verdict.kind = current && current->size() == entry.size && ReplaceJournal::digestOf(*current) == entry.digest
                       ? Verdict::restore
                       : Verdict::changedSince;
    return verdict;
}

// Whether the path still names the file that was judged, and is no link.
bool stillTheSameFile(const QString& path, const ReplaceJournalFileIdentity& identity)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
           && ReplaceJournalFileIdentity{info.st_dev, info.st_ino} == identity;
}

// Keeps exactly `kept` of the journal (and its unaccounted backups); removes the
// folder when nothing is left. False when the record could not be rewritten.
bool keepOnly(const QString& directory, const Record& record, const std::vector<Entry>& kept)
{
    if (kept.empty() && record.unaccountedBackups.isEmpty()) {
        QDir(directory).removeRecursively();
        return true;
    }
    if (!Record::writeManifest(directory, record.roots, kept))
        return false;
    QSet<QString> keptNames;
    for (const Entry& entry : kept)
        keptNames.insert(entry.backup);
    for (const Entry& entry : record.entries) {
        if (Record::isBackupName(entry.backup) && !keptNames.contains(entry.backup))
            QFile::remove(directory + u'/' + entry.backup);
    }
    return true;
}

} // namespace

QString ReplaceJournal::baseDirectory()
{
    if (baseDirectoryOverride)
        return *baseDirectoryOverride;
    return Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/FindInFilesBackups");
}

std::unique_ptr<ReplaceJournal> ReplaceJournal::make(const QStringList& roots)
{
    const QString directory = QDir::cleanPath(baseDirectory() + u'/' + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(directory))
        return nullptr;
    return std::unique_ptr<ReplaceJournal>(new ReplaceJournal(directory, roots));
}

ReplaceJournal::~ReplaceJournal() = default;

QString ReplaceJournal::digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool ReplaceJournal::appendToLog(const QByteArray& line)
{
    if (!m_pending.isOpen()) {
        m_pending.setFileName(m_directory + u'/' + Record::pendingName);
        if (!m_pending.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray roots = Record::rootsLine(m_roots);
        if (m_pending.write(roots) != roots.size())
            return false;
    }
    if (m_pending.write(line) != line.size() || !m_pending.flush() || ::fsync(m_pending.handle()) != 0) {
        // A line cut short does not read: the record is then set aside whole,
        // with every backup it protects.
        (void)m_pending.write("\n");
        return false;
    }
    return true;
}

bool ReplaceJournal::add(const QString& originalPath, const QByteArray& data, const QByteArray& replacement)
{
    const QString name = QString::asprintf("%04d.dat", m_counter);
    ++m_counter;
    Entry entry{originalPath, name, digestOf(replacement), replacement.size(), digestOf(data), data.size(), std::nullopt};
    // The record reaches the disk before the backup and the file are written, so
    // that a run killed halfway still says which files it may have changed, and a
    // backup no line names can only be damage. A line whose file was never
    // written is recognised by the file still holding the backup's digest.
    if (!appendToLog(Record::entryLine(entry)) || !Platform::writeFileAtomically(m_directory + u'/' + name, data))
        return false;
    m_entries.push_back(std::move(entry));
    return true;
}

void ReplaceJournal::noteWritten(const ReplaceJournalFileIdentity& identity)
{
    if (m_entries.empty())
        return;
    m_entries.back().written = identity;
    // Without this line an interrupted run's undo still checks the bytes.
    (void)appendToLog(Record::writtenLine(m_entries.back().backup, identity));
}

ReplaceJournal::Finish ReplaceJournal::finish()
{
    if (m_entries.empty()) {
        discard();
        return {};
    }
    m_pending.close();
    if (!Record::writeManifest(m_directory, m_roots, m_entries)) {
        return Finish{std::nullopt,
                      Localization::string(QStringLiteral("無法寫入備份清單，這次取代無法復原；原本的內容保留在「%@」。"))
                          .replace(QStringLiteral("%@"), QDir::toNativeSeparators(m_directory))};
    }
    setUndoAvailable(true);
    const QDir base(baseDirectory());
    const QString own = QDir::cleanPath(m_directory);
    for (const QFileInfo& item : base.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir::cleanPath(item.absoluteFilePath());
        if (path == own || Record::isSetAsideName(item.fileName()))
            continue;
        if (!item.isDir() || item.isSymLink()) {
            QFile::remove(path);
            continue;
        }
        // Backups without a manifest may be the only copy of what a failed or
        // interrupted run overwrote: they stay until the user decides.
        if (!QFileInfo(path + u'/' + Record::manifestName).exists()) {
            if (QDir(path).entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden).isEmpty())
                QDir(path).removeRecursively();
            continue;
        }
        // A journal is replaced only when its record accounts for every backup;
        // one that does not read is left to the undo, which sets it aside. One
        // that can never be given back keeps its backups, set aside.
        const auto record = Record::read(path);
        if (record && !isRestorable(*record))
            (void)Record::setAside(path, Record::AsideReason::unrestorable);
        else if (record && record->unaccountedBackups.isEmpty())
            QDir(path).removeRecursively();
    }
    return Finish{m_directory, std::nullopt};
}

void ReplaceJournal::discard()
{
    m_pending.close();
    QDir(m_directory).removeRecursively();
}

std::optional<QString> ReplaceJournal::latestDirectory()
{
    const QDir base(baseDirectory());
    if (!base.exists())
        return std::nullopt;
    struct Candidate {
        QString path;
        qint64 time;
    };
    std::vector<Candidate> candidates;
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = base.filePath(name);
        if (Record::isSetAsideName(name) || !QFileInfo::exists(path + u'/' + Record::manifestName))
            continue;
        candidates.push_back(Candidate{path, modificationTime(path).value_or(std::numeric_limits<qint64>::min())});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time > b.time; });
    if (candidates.empty())
        return std::nullopt;
    return candidates.front().path;
}

bool ReplaceJournal::isAcceptableOriginalPath(const QString& path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && !path.contains(QChar(0));
}

QStringList ReplaceJournal::interruptedDirectories()
{
    QStringList folders;
    const QDir base(baseDirectory());
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = base.filePath(name);
        if (Record::isSetAsideName(name) || QFileInfo::exists(path + u'/' + Record::manifestName))
            continue;
        const QFileInfo pending(path + u'/' + Record::pendingName);
        if (pending.exists() || pending.isSymLink())
            folders.append(path);
    }
    return folders;
}

void ReplaceJournal::removeLeftovers(const QString& directory)
{
    const auto record = Record::read(directory);
    if (!record)
        return;
    QSet<QString> folders;
    for (const Entry& entry : record->entries) {
        if (!isAcceptableOriginalPath(entry.original))
            continue;
        const QString folder = QFileInfo(entry.original).path();
        const auto real = Platform::realPath(folder);
        const bool inside = real && *real == folder
                            && std::any_of(record->roots.begin(), record->roots.end(),
                                           [&](const QString& root) { return isUnder(folder, root); });
        if (inside)
            folders.insert(folder);
    }
    for (const QString& folder : std::as_const(folders))
        Platform::removeStaleTemporaryFiles(folder);
}

bool ReplaceJournal::keepInterrupted(const QString& directory)
{
    const auto record = Record::read(directory);
    if (!record || !Record::writeManifest(directory, record->roots, record->entries))
        return false;
    removeLeftovers(directory);
    setUndoAvailable(true);
    return true;
}

ReplaceJournal::UndoResult ReplaceJournal::undoLast(const OpenTabs& openTabs, const SearchCancellation* cancellation,
                                                    const Progress& progress)
{
    const auto directory = latestDirectory();
    if (!directory) {
        UndoResult none;
        none.error = Localization::string(QStringLiteral("沒有可復原的跨檔取代紀錄"));
        none.noJournal = true;
        return none;
    }
    return undo(*directory, openTabs, cancellation, progress);
}

bool ReplaceJournal::canUndoLast()
{
    const auto directory = latestDirectory();
    if (!directory)
        return false;
    const auto record = Record::read(*directory);
    if (!record)
        return false;
    return std::any_of(record->entries.begin(), record->entries.end(), [&](const Entry& entry) {
        return judge(*directory, *record, entry).kind == Verdict::restore;
    });
}

bool ReplaceJournal::undoMayBeAvailable()
{
    return undoAvailable;
}

void ReplaceJournal::refreshUndoAvailability()
{
    setUndoAvailable(canUndoLast());
}

bool ReplaceJournal::isRestorable(const ReplaceJournalRecord& record)
{
    return !record.roots.isEmpty() || record.entries.empty();
}

QString ReplaceJournal::unrestorableReason()
{
    return Localization::string(QStringLiteral(
        "這份跨檔取代紀錄來自舊版 Korvex，沒有記下搜尋的資料夾，無法確認每個檔案都在該次取代的資料夾內，所以不能安全還原。"));
}

ReplaceJournal::UndoResult ReplaceJournal::undo(const QString& directory, const OpenTabs& openTabs,
                                                const SearchCancellation* cancellation, const Progress& progress)
{
    const auto record = Record::read(directory);
    if (!record) {
        // Nothing of it is trusted, and nothing of it is removed.
        UndoResult result;
        result.error = record.error();
        result.setAsideDirectory = Record::setAside(directory);
        result.keptDirectory = result.setAsideDirectory.value_or(directory);
        return result;
    }
    return undo(directory, *record, openTabs, cancellation, progress);
}

ReplaceJournal::UndoResult ReplaceJournal::undo(const QString& directory, const ReplaceJournalRecord& givenRecord,
                                                const OpenTabs& openTabs, const SearchCancellation* cancellation,
                                                const Progress& progress)
{
    UndoResult result;
    const Record* record = &givenRecord;
    const bool wasInterrupted = !QFileInfo::exists(directory + u'/' + Record::manifestName);
    result.unaccountedBackups = record->unaccountedBackups.size();
    if (!isRestorable(*record)) {
        // From before the searched folders were kept: nothing says where the run
        // was allowed to write. Nothing is written; the backups are set aside
        // whole, so that the record is neither offered nor removed again.
        result.error = unrestorableReason();
        result.setAsideDirectory = Record::setAside(directory, Record::AsideReason::unrestorable);
        result.keptDirectory = result.setAsideDirectory.value_or(directory);
        setUndoAvailable(false);
        return result;
    }

    std::vector<Entry> kept;
    const auto total = qsizetype(record->entries.size());
    qsizetype done = 0;
    // Newest first: a file the run reached twice goes back through each step.
    for (auto it = record->entries.rbegin(); it != record->entries.rend(); ++it, ++done) {
        const Entry& entry = *it;
        if (cancellation && cancellation->isCancelled()) {
            result.cancelled = true;
            kept.insert(kept.begin(), record->entries.begin(), record->entries.begin() + (total - done));
            break;
        }
        if (progress && (done % 10 == 0))
            progress(done, total);
        const Verdict verdict = judge(directory, *record, entry);
        const auto tab = openTabs.constFind(entry.original);
        if (verdict.kind == Verdict::alreadyBack)
            continue;
        if (verdict.kind == Verdict::refused) {
            result.notRestored.append(entry.original);
        } else if (verdict.kind == Verdict::changedSince || (tab != openTabs.constEnd() && tab.value())) {
            // A tab with edits is the file's content too: left alone.
            result.changedSince.append(entry.original);
        } else if (tab != openTabs.constEnd()) {
            result.tabs.push_back(TabRestore{entry.original, verdict.backup, entry.backup});
        } else if (!stillTheSameFile(entry.original, verdict.identity)) {
            result.changedSince.append(entry.original);
        } else if (const auto written = Platform::writeFileAtomically(entry.original, verdict.backup); !written) {
            result.failed.append(entry.original + QStringLiteral(": ") + written.error().description);
        } else {
            ++result.restored;
            continue;
        }
        kept.push_back(entry);
    }
    if (progress)
        progress(done, total);
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.backup < b.backup; });
    std::reverse(result.changedSince.begin(), result.changedSince.end());
    std::reverse(result.failed.begin(), result.failed.end());
    std::reverse(result.notRestored.begin(), result.notRestored.end());
    if (wasInterrupted)
        removeLeftovers(directory);
    if (!keepOnly(directory, *record, kept) || !kept.empty() || !record->unaccountedBackups.isEmpty())
        result.keptDirectory = directory;
    // Files not reached before a stop, and files that could not be written, can
    // still be given back by running the undo again.
    setUndoAvailable(result.keptDirectory && (result.cancelled || !result.failed.isEmpty()));
    return result;
}

void ReplaceJournal::settle(const QString& directory, const QStringList& backups)
{
    const auto record = Record::read(directory);
    if (!record)
        return;
    std::vector<Entry> kept;
    for (const Entry& entry : record->entries) {
        if (!backups.contains(entry.backup))
            kept.push_back(entry);
    }
    (void)keepOnly(directory, *record, kept);
}
