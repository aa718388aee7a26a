#include "ReplaceJournal.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/UUIDText.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString manifestName = QStringLiteral("manifest.json");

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
        const QJsonObject object = value.toObject();
        const QJsonValue original = object.value(QStringLiteral("original"));
        const QJsonValue backup = object.value(QStringLiteral("backup"));
        if (!value.isObject() || !original.isString() || !backup.isString())
            return std::nullopt;
        entries.push_back(ReplaceJournalEntry{original.toString(), backup.toString()});
    }
    return entries;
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

bool ReplaceJournal::add(const QString& originalPath, const QByteArray& data)
{
    const QString name = QString::asprintf("%04d.dat", m_counter);
    ++m_counter;
    if (!Platform::writeFileAtomically(m_directory + u'/' + name, data))
        return false;
    m_entries.push_back(ReplaceJournalEntry{originalPath, name});
    return true;
}

ReplaceJournal::Finish ReplaceJournal::finish()
{
    if (m_entries.empty()) {
        discard();
        return {};
    }
    QJsonArray manifest;
    for (const ReplaceJournalEntry& entry : m_entries)
        manifest.append(QJsonObject{{QStringLiteral("original"), entry.original}, {QStringLiteral("backup"), entry.backup}});
    if (!Platform::writeFileAtomically(m_directory + u'/' + manifestName,
                                       QJsonDocument(manifest).toJson(QJsonDocument::Compact))) {
        return Finish{std::nullopt,
                      Localization::string(QStringLiteral("無法寫入備份清單，這次取代無法復原；原本的內容保留在「%@」。"))
                          .replace(QStringLiteral("%@"), QDir::toNativeSeparators(m_directory))};
    }
    const QDir base(baseDirectory());
    const QString own = QDir::cleanPath(m_directory);
    for (const QFileInfo& item : base.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir::cleanPath(item.absoluteFilePath());
        if (path == own)
            continue;
        if (item.isDir() && !item.isSymLink()) {
            // Backups without a manifest may be the only copy of what a failed run
            // overwrote: they stay until someone removes them by hand.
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

ReplaceJournal::UndoResult ReplaceJournal::undoLast()
{
    const auto directory = latestDirectory();
    if (!directory)
        return UndoResult{0, Localization::string(QStringLiteral("沒有可復原的跨檔取代紀錄")), {}};
    const auto entries = readManifest(*directory + u'/' + manifestName);
    if (!entries)
        return UndoResult{0, Localization::string(QStringLiteral("備份清單損毀")), {}};

    UndoResult result;
    for (const ReplaceJournalEntry& entry : *entries) {
        if (!isAcceptableBackupName(entry.backup) || !isAcceptableOriginalPath(entry.original)) {
            result.notRestored.append(entry.original);
            continue;
        }
        const auto bytes = RegularFile::read(*directory + u'/' + entry.backup);
        if (!bytes) {
            result.notRestored.append(entry.original);
            continue;
        }
        if (const auto written = Platform::writeFileAtomically(entry.original, *bytes); !written) {
            result.error = written.error().description;
            return result;
        }
        ++result.restored;
    }
    if (!result.notRestored.isEmpty()) {
        result.error = Localization::string(QStringLiteral("有些檔案無法復原：%@"))
                           .replace(QStringLiteral("%@"), result.notRestored.join(QStringLiteral("、")));
        return result;
    }
    QDir(*directory).removeRecursively();
    return result;
}
