#include "ReplaceJournal.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/UUIDText.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString manifestName = QStringLiteral("manifest.json");
const QString pendingName = QStringLiteral("pending.jsonl");

// Content modification time in nanoseconds; none when it cannot be read.
std::optional<qint64> modificationTime(const QString& path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

bool holdsBackups(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden).isEmpty();
}

QJsonObject objectOf(const ReplaceJournalEntry& entry)
{
    return QJsonObject{{QStringLiteral("original"), entry.original},
                       {QStringLiteral("backup"), entry.backup},
                       {QStringLiteral("digest"), entry.digest},
                       {QStringLiteral("size"), double(entry.size)}};
}

std::optional<ReplaceJournalEntry> entryOf(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue original = object.value(QStringLiteral("original"));
    const QJsonValue backup = object.value(QStringLiteral("backup"));
    if (!value.isObject() || !original.isString() || !backup.isString())
        return std::nullopt;
    ReplaceJournalEntry entry{original.toString(), backup.toString(), {}, -1};
    if (const QJsonValue digest = object.value(QStringLiteral("digest")); digest.isString())
        entry.digest = digest.toString();
    if (const QJsonValue size = object.value(QStringLiteral("size")); size.isDouble())
        entry.size = qint64(size.toDouble());
    return entry;
}

std::optional<std::vector<ReplaceJournalEntry>> readManifest(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<ReplaceJournalEntry> entries;
    for (const QJsonValue& value : document.array()) {
        auto entry = entryOf(value);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// The entries an interrupted run recorded, one JSON object a line. The last line
// may have been cut short by the kill: its file was not written yet.
std::optional<std::vector<ReplaceJournalEntry>> readPending(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::nullopt;
    std::vector<ReplaceJournalEntry> entries;
    for (const QByteArray& line : bytes->split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (const auto entry = document.isObject() ? entryOf(document.object()) : std::nullopt)
            entries.push_back(std::move(*entry));
    }
    return entries;
}

Platform::Result<void> writeManifest(const QString& directory, const std::vector<ReplaceJournalEntry>& entries)
{
    QJsonArray manifest;
    for (const ReplaceJournalEntry& entry : entries)
        manifest.append(objectOf(entry));
    return Platform::writeFileAtomically(directory + u'/' + manifestName,
                                         QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

// The bytes of a regular file; none for anything else or a failed read.
std::optional<QByteArray> contentsOf(const QString& path)
{
    auto bytes = RegularFile::read(path);
    return bytes ? std::optional<QByteArray>(std::move(*bytes)) : std::nullopt;
}

// Whether the file still holds the bytes the run wrote, by size and digest.
bool holdsWhatTheRunWrote(const ReplaceJournalEntry& entry, const std::optional<QByteArray>& current)
{
    return current && !entry.digest.isEmpty() && (entry.size < 0 || current->size() == entry.size)
        && ReplaceJournal::digestOf(*current) == entry.digest;
}

} // namespace

QString ReplaceJournal::baseDirectory()
{
    if (baseDirectoryOverride)
        return *baseDirectoryOverride;
    return Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/FindInFilesBackups");
}

std::unique_ptr<ReplaceJournal> ReplaceJournal::make()
{
    const QString directory = QDir::cleanPath(baseDirectory() + u'/' + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(directory))
        return nullptr;
    return std::unique_ptr<ReplaceJournal>(new ReplaceJournal(directory));
}

ReplaceJournal::~ReplaceJournal() = default;

QString ReplaceJournal::digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool ReplaceJournal::add(const QString& originalPath, const QByteArray& data, const QByteArray& replacement)
{
    const QString name = QString::asprintf("%04d.dat", m_counter);
    ++m_counter;
    if (!Platform::writeFileAtomically(m_directory + u'/' + name, data))
        return false;
    ReplaceJournalEntry entry{originalPath, name, digestOf(replacement), replacement.size()};
    // The record reaches the disk before the file is written, so that a run that
    // is killed halfway still says which files it may have changed.
    if (!m_pending.isOpen()) {
        m_pending.setFileName(m_directory + u'/' + pendingName);
        if (!m_pending.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
    }
    const QByteArray line = QJsonDocument(objectOf(entry)).toJson(QJsonDocument::Compact) + '\n';
    if (m_pending.write(line) != line.size() || !m_pending.flush() || ::fsync(m_pending.handle()) != 0) {
        // A line cut short is ignored by the reader; the next one starts afresh.
        (void)m_pending.write("\n");
        return false;
    }
    m_entries.push_back(std::move(entry));
    return true;
}

ReplaceJournal::Finish ReplaceJournal::finish()
{
    if (m_entries.empty()) {
        discard();
        return {};
    }
    m_pending.close();
    if (!writeManifest(m_directory, m_entries)) {
        return Finish{std::nullopt,
                      Localization::string(QStringLiteral("無法寫入備份清單，這次取代無法復原；原本的內容保留在「%@」。"))
                          .replace(QStringLiteral("%@"), QDir::toNativeSeparators(m_directory))};
    }
    QFile::remove(m_directory + u'/' + pendingName);
    const QDir base(baseDirectory());
    const QString own = QDir::cleanPath(m_directory);
    for (const QFileInfo& item : base.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir::cleanPath(item.absoluteFilePath());
        if (path == own)
            continue;
        if (item.isDir() && !item.isSymLink()) {
            // Backups without a manifest may be the only copy of what a failed or
            // interrupted run overwrote: they stay until the user decides.
            if (!QFileInfo(path + u'/' + manifestName).isFile() && holdsBackups(path))
                continue;
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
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
    for (const QString& name : base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = base.filePath(name);
        if (!QFileInfo::exists(path + u'/' + manifestName))
            continue;
        candidates.push_back(Candidate{path, modificationTime(path).value_or(std::numeric_limits<qint64>::min())});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time > b.time; });
    if (candidates.empty())
        return std::nullopt;
    return candidates.front().path;
}

bool ReplaceJournal::isAcceptableBackupName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+\\.dat\\z"));
    return pattern.match(name).hasMatch();
}

bool ReplaceJournal::isAcceptableOriginalPath(const QString& path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && !path.contains(QChar(0));
}

std::optional<std::vector<ReplaceJournalEntry>> ReplaceJournal::entriesOf(const QString& directory)
{
    const QString manifest = directory + u'/' + manifestName;
    if (QFileInfo::exists(manifest))
        return readManifest(manifest);
    return readPending(directory + u'/' + pendingName);
}

QStringList ReplaceJournal::interruptedDirectories()
{
    QStringList folders;
    const QDir base(baseDirectory());
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = base.filePath(name);
        if (!QFileInfo::exists(path + u'/' + manifestName) && QFileInfo(path + u'/' + pendingName).isFile())
            folders.append(path);
    }
    return folders;
}

bool ReplaceJournal::keepInterrupted(const QString& directory)
{
    const auto entries = readPending(directory + u'/' + pendingName);
    if (!entries || !writeManifest(directory, *entries))
        return false;
    QFile::remove(directory + u'/' + pendingName);
    return true;
}

ReplaceJournal::UndoResult ReplaceJournal::undoLast()
{
    const auto directory = latestDirectory();
    if (!directory)
        return UndoResult{0, Localization::string(QStringLiteral("沒有可復原的跨檔取代紀錄")), {}, {}, {}};
    return undo(*directory);
}

bool ReplaceJournal::canUndoLast()
{
    const auto directory = latestDirectory();
    const auto entries = directory ? readManifest(*directory + u'/' + manifestName) : std::nullopt;
    if (!entries)
        return false;
    for (const ReplaceJournalEntry& entry : *entries) {
        if (!isAcceptableOriginalPath(entry.original) || entry.digest.isEmpty())
            continue;
        const QFileInfo info(entry.original);
        if (!info.isFile() || (entry.size >= 0 && info.size() != entry.size))
            continue;
        if (holdsWhatTheRunWrote(entry, contentsOf(entry.original)))
            return true;
    }
    return false;
}

ReplaceJournal::UndoResult ReplaceJournal::undo(const QString& directory)
{
    const auto entries = entriesOf(directory);
    if (!entries)
        return UndoResult{0, Localization::string(QStringLiteral("備份清單損毀")), {}, {}, {}};

    UndoResult result;
    // Newest first: a file the run reached twice goes back through each step.
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
        const ReplaceJournalEntry& entry = *it;
        if (!isAcceptableBackupName(entry.backup) || !isAcceptableOriginalPath(entry.original)) {
            result.notRestored.append(entry.original);
            continue;
        }
        const auto backup = RegularFile::read(directory + u'/' + entry.backup);
        if (!backup) {
            result.notRestored.append(entry.original);
            continue;
        }
        const std::optional<QByteArray> current = contentsOf(entry.original);
        // Never written (the run stopped first), or given back already.
        if (current && *current == *backup)
            continue;
        if (!holdsWhatTheRunWrote(entry, current)) {
            result.changedSince.append(entry.original);
            continue;
        }
        if (const auto written = Platform::writeFileAtomically(entry.original, *backup); !written) {
            result.failed.append(entry.original + QStringLiteral(": ") + written.error().description);
            continue;
        }
        ++result.restored;
    }
    std::reverse(result.changedSince.begin(), result.changedSince.end());
    std::reverse(result.failed.begin(), result.failed.end());
    std::reverse(result.notRestored.begin(), result.notRestored.end());
    if (result.failed.isEmpty())
        QDir(directory).removeRecursively();
    return result;
}
