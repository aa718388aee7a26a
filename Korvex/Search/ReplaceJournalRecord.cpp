/*
 * Converts a journal's record between entries in memory and the JSON files in its folder. Reading
 * picks the manifest or else the log, loads it within a size bound and hands it to the parser for
 * that format; both parsers share the entry, identity and root helpers and give up the whole
 * record at the first damaged part. The backups in the folder are then compared with the entries.
 * Writing goes the other way: log lines are built one at a time during a run, and the manifest
 * then takes the log's place. Nothing is cached between calls.
 */
#include "ReplaceJournalRecord.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/RegularFile.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace {

// One text for every kind of damage, so the user sees the same message whichever check refused the
// record.
QString damagedText()
{
    return Localization::string(QStringLiteral("備份清單損毀"));
}

// Comparing with cleanPath() refuses any path that is not already in its shortest form: "/a/../b"
// cleans to "/b", and "/a/" to "/a", so neither passes.
bool isCleanAbsolute(const QString& path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && !path.contains(QChar(0));
}

// Device and inode numbers are kept as decimal strings because a JSON number is read back as a
// double, which holds whole numbers exactly only up to 2^53.
QString numberText(quint64 value)
{
    return QString::number(value);
}

// Accepts only what numberText() writes: a JSON number gives an empty toString() and so fails, as
// does text that is not a number or overflows 64 bits.
std::optional<quint64> numberOf(const QJsonValue& value)
{
    bool ok = false;
    const quint64 number = value.toString().toULongLong(&ok);
    return value.isString() && ok ? std::optional(number) : std::nullopt;
}

// `withIdentity` is false for the log, where the entry is written before the file is and the
// identity follows in a line of its own.
QJsonObject objectOf(const ReplaceJournalEntry& entry, bool withIdentity)
{
    QJsonObject object{{QStringLiteral("original"), entry.original},
                       {QStringLiteral("backup"), entry.backup},
                       {QStringLiteral("digest"), entry.digest},
                       {QStringLiteral("size"), double(entry.size)},
                       {QStringLiteral("backupDigest"), entry.backupDigest},
                       {QStringLiteral("backupSize"), double(entry.backupSize)}};
    if (withIdentity && entry.written) {
        object.insert(QStringLiteral("device"), numberText(entry.written->device));
        object.insert(QStringLiteral("inode"), numberText(entry.written->inode));
    }
    return object;
}

// Both halves or nothing: an inode number means something only together with its device.
std::optional<ReplaceJournalFileIdentity> identityOf(const QJsonObject& object)
{
    const auto device = numberOf(object.value(QStringLiteral("device")));
    const auto inode = numberOf(object.value(QStringLiteral("inode")));
    if (!device || !inode)
        return std::nullopt;
    return ReplaceJournalFileIdentity{dev_t(*device), ino_t(*inode)};
}

// Only the original path and the backup name are required. The other members keep "not known"
// values (an empty digest, size -1, no identity) when they are absent or of the wrong type, which
// is how older records still read. Types alone are checked here, so the path and the name come out
// unverified.
std::optional<ReplaceJournalEntry> entryOf(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue original = object.value(QStringLiteral("original"));
    const QJsonValue backup = object.value(QStringLiteral("backup"));
    if (!value.isObject() || !original.isString() || !backup.isString())
        return std::nullopt;
    ReplaceJournalEntry entry{original.toString(), backup.toString(), {}, -1, {}, -1, std::nullopt};
    if (const QJsonValue digest = object.value(QStringLiteral("digest")); digest.isString())
        entry.digest = digest.toString();
    if (const QJsonValue size = object.value(QStringLiteral("size")); size.isDouble())
        entry.size = qint64(size.toDouble());
    if (const QJsonValue digest = object.value(QStringLiteral("backupDigest")); digest.isString())
        entry.backupDigest = digest.toString();
    if (const QJsonValue size = object.value(QStringLiteral("backupSize")); size.isDouble())
        entry.backupSize = qint64(size.toDouble());
    entry.written = identityOf(object);
    return entry;
}

// One unacceptable folder refuses the whole list, as dropping it quietly would change what the
// record says was searched. An empty array is accepted and gives an empty list.
std::optional<QStringList> rootsOf(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList roots;
    for (const QJsonValue& root : value.toArray()) {
        // "/" would make every file of the system a file of the run.
        if (!root.isString() || !isCleanAbsolute(root.toString()) || root.toString() == u"/")
            return std::nullopt;
        roots.append(root.toString());
    }
    return roots;
}

// The bytes of a record file, read no further than the limit: none with the
// reason when it is not a plain file that can be read, or is too large.
std::expected<QByteArray, QString> boundedBytes(const QString& path)
{
    auto file = RegularFile::open(path, RegularFile::Links::refuse);
    if (!file)
        return std::unexpected(damagedText());
    // Refuses by the reported size before any byte is read into memory.
    if (file->size() > ReplaceJournalRecord::maximumSize)
        return std::unexpected(Localization::string(QStringLiteral("備份清單過大，無法讀取")));
    // Asks for one byte more than the limit (33,554,433), so a file that grew after the size check
    // shows up as too large below instead of being cut at the limit and parsed.
    auto bytes = file->readAll(ReplaceJournalRecord::maximumSize + 1);
    if (!bytes)
        return std::unexpected(damagedText());
    if (bytes->size() > ReplaceJournalRecord::maximumSize)
        return std::unexpected(Localization::string(QStringLiteral("備份清單過大，無法讀取")));
    return std::move(*bytes);
}

std::expected<ReplaceJournalRecord, QString> parseManifest(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!document.isArray() && !document.isObject()))
        return std::unexpected(damagedText());
    ReplaceJournalRecord record;
    // For an object array() is empty and is replaced below; for a bare array it is the entry list
    // itself, and the record's roots stay empty.
    QJsonArray entries = document.array();
    if (document.isObject()) {
        const auto roots = rootsOf(document.object().value(QStringLiteral("roots")));
        const QJsonValue list = document.object().value(QStringLiteral("entries"));
        if (!roots || !list.isArray())
            return std::unexpected(damagedText());
        record.roots = *roots;
        entries = list.toArray();
    }
    // A single unreadable entry refuses the manifest, so a caller never acts on a list with silent
    // gaps.
    for (const QJsonValue& value : entries) {
        auto entry = entryOf(value);
        if (!entry)
            return std::unexpected(damagedText());
        record.entries.push_back(std::move(*entry));
    }
    return record;
}

// The log of a run that ended before its manifest. Only its last line may be cut
// short (the kill came while it was written; that file was not written yet);
// anything else that does not read is damage.
std::expected<ReplaceJournalRecord, QString> parsePending(const QByteArray& bytes)
{
    ReplaceJournalRecord record;
    // A log that ends in a newline yields an empty last piece, which the loop skips.
    QList<QByteArray> lines = bytes.split('\n');
    const bool cutShort = !bytes.isEmpty() && !bytes.endsWith('\n');
    bool sawRoots = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        const QJsonObject object = document.object();
        if (!document.isObject()) {
            // In `{"roots":["/a"]}`, newline, `{"orig` the second piece is the last one and has no
            // newline, so it is ignored. The same fragment followed by a newline would be damage.
            // A last line that lacks only its newline still parses and is kept.
            if (cutShort && i == lines.size() - 1)
                break;
            return std::unexpected(damagedText());
        }
        // The kind of a line is told by its keys: "roots", then a "written" string, else an entry.
        // A roots line counts only once and only before the first entry.
        if (object.contains(QStringLiteral("roots"))) {
            const auto roots = rootsOf(object.value(QStringLiteral("roots")));
            if (!roots || sawRoots || !record.entries.empty())
                return std::unexpected(damagedText());
            record.roots = *roots;
            sawRoots = true;
        } else if (const QJsonValue written = object.value(QStringLiteral("written")); written.isString()) {
            const auto identity = identityOf(object);
            auto it = std::find_if(record.entries.begin(), record.entries.end(),
                                   [&](const ReplaceJournalEntry& entry) { return entry.backup == written.toString(); });
            // The identity line has to follow the entry it completes; one that names no earlier
            // entry, or lacks a number, is damage.
            if (!identity || it == record.entries.end())
                return std::unexpected(damagedText());
            it->written = identity;
        } else if (auto entry = entryOf(object)) {
            record.entries.push_back(std::move(*entry));
        } else {
            return std::unexpected(damagedText());
        }
    }
    return record;
}

} // namespace

std::expected<ReplaceJournalRecord, QString> ReplaceJournalRecord::read(const QString& directory)
{
    const QString manifest = directory + u'/' + manifestName;
    const QString pending = directory + u'/' + pendingName;
    std::expected<ReplaceJournalRecord, QString> record = ReplaceJournalRecord{};
    // The manifest wins when both files exist, which happens when a kill falls between writing it
    // and removing the log. exists() follows links and is false for a dangling one, so isSymLink()
    // is asked too: the link is then refused as damage instead of the folder passing for an empty
    // record.
    if (QFileInfo(manifest).exists() || QFileInfo(manifest).isSymLink()) {
        const auto bytes = boundedBytes(manifest);
        record = bytes ? parseManifest(*bytes) : std::unexpected(bytes.error());
    } else if (QFileInfo(pending).exists() || QFileInfo(pending).isSymLink()) {
        const auto bytes = boundedBytes(pending);
        record = bytes ? parsePending(*bytes) : std::unexpected(bytes.error());
    }
    if (!record)
        return record;
    // Runs for an empty record as well, in which case each backup in the folder is reported as
    // unaccounted for.
    QSet<QString> named;
    for (const ReplaceJournalEntry& entry : record->entries)
        named.insert(entry.backup);
    // The System flag also lists broken links and special files, so a backup name is noticed
    // whatever stands behind it.
    for (const QString& name : QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (ReplaceJournalRecord::isBackupName(name) && !named.contains(name))
            record->unaccountedBackups.append(name);
    }
    return record;
}

Platform::Result<void> ReplaceJournalRecord::writeManifest(const QString& directory, const QStringList& roots,
                                                           const std::vector<ReplaceJournalEntry>& entries)
{
    QJsonArray list;
    // Identities go in here, because the log lines that held them are removed below.
    for (const ReplaceJournalEntry& entry : entries)
        list.append(objectOf(entry, true));
    const QJsonObject manifest{{QStringLiteral("roots"), QJsonArray::fromStringList(roots)},
                               {QStringLiteral("entries"), list}};
    auto written = Platform::writeFileAtomically(directory + u'/' + manifestName,
                                                 QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    // The log goes only after the manifest is in place. On failure it stays, and the folder still
    // reads as an interrupted run; if only this removal fails, read() prefers the manifest anyway.
    if (written)
        QFile::remove(directory + u'/' + pendingName);
    return written;
}

std::optional<QString> ReplaceJournalRecord::setAside(const QString& directory, AsideReason reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString label = reason == AsideReason::damaged ? QStringLiteral(".damaged-") : QStringLiteral(".unrestorable-");
    QString target = directory + label + stamp;
    // The stamp counts whole seconds, so a second folder moved under the same name within one
    // second gets "-2", the next "-3". The link test catches dangling links, which exists() does
    // not see.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = directory + label + stamp + u'-' + QString::number(n);
    if (!QDir().rename(directory, target))
        return std::nullopt;
    return target;
}

bool ReplaceJournalRecord::isSetAsideName(const QString& name)
{
    // Searches inside the name, since the time and perhaps a counter follow the label. The labels
    // must stay the same as in setAside().
    return name.contains(QStringLiteral(".damaged-")) || name.contains(QStringLiteral(".unrestorable-"));
}

QByteArray ReplaceJournalRecord::rootsLine(const QStringList& roots)
{
    // Compact JSON escapes a newline inside a path, so each object stays on one line, which the
    // splitting in parsePending() depends on.
    return QJsonDocument(QJsonObject{{QStringLiteral("roots"), QJsonArray::fromStringList(roots)}})
               .toJson(QJsonDocument::Compact)
           + '\n';
}

QByteArray ReplaceJournalRecord::entryLine(const ReplaceJournalEntry& entry)
{
    return QJsonDocument(objectOf(entry, false)).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray ReplaceJournalRecord::writtenLine(const QString& backup, const ReplaceJournalFileIdentity& identity)
{
    // Refers to the entry by its backup name, which parsePending() looks up among the entries read
    // so far.
    const QJsonObject object{{QStringLiteral("written"), backup},
                             {QStringLiteral("device"), numberText(identity.device)},
                             {QStringLiteral("inode"), numberText(identity.inode)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ReplaceJournalRecord::isBackupName(const QString& name)
{
    // \A and \z anchor the whole name, where $ would also accept a newline at the end. With digits
    // and ".dat" alone there is no room for a separator, so a matching name cannot point outside
    // the folder.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+\\.dat\\z"));
    return pattern.match(name).hasMatch();
}
