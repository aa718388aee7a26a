/*
 * Keeps downloaded grammar packs in one folder, each beside a small JSON record of its version and
 * digest. install() writes the pair, isCurrent() reads only the record to decide whether a
 * download is needed, and loadableURL() hashes the pack itself and hands out a separate copy for
 * loading. All of them ask directory() for the folder on each call, so a process-wide override
 * takes effect at once. File names come from packFileName(), and digests are compared in the
 * lower-case form that sha256Hex() produces.
 */
#include "GrammarStore.h"

#include <Korvex/Documents/RegularFile.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::mutex overrideMutex;
// Returns a reference to the shared value, so the caller must hold overrideMutex for as long as it
// uses it.
std::optional<QString>& overrideLocked()
{
    static std::optional<QString> directory;
    return directory;
}

// A grammar pack is a few megabytes; a larger file is none.
constexpr qint64 maximumFileSize = qint64(256) << 20;

// Only regular files of bounded size: the store's folder is outside input, and a
// FIFO or device there must not block the caller.
std::optional<QByteArray> readFile(const QString& path)
{
    // Asking for one byte more than the limit makes an oversized file recognisable: 268435456
    // bytes pass, 268435457 do not.
    auto bytes = RegularFile::read(path, maximumFileSize + 1);
    if (!bytes || bytes->size() > maximumFileSize)
        return std::nullopt;
    return std::move(*bytes);
}

} // namespace

// An empty result does not make a pack unusable: isCurrent() then reports it as outdated, and
// loadableURL() goes on with version 0.
std::optional<GrammarStore::InstalledMetadata> GrammarStore::InstalledMetadata::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue sha = object.value(QLatin1String("sha256"));
    const QJsonValue file = object.value(QLatin1String("file"));
    // An integer only: a fraction or a number beyond 2^53 is not a version.
    if (!version.isDouble() || !sha.isString() || !file.isString())
        return std::nullopt;
    const double number = version.toDouble();
    if (number != double(qint64(number)) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return InstalledMetadata{qint64(number), sha.toString(), file.toString()};
}

QByteArray GrammarStore::InstalledMetadata::encode() const
{
    QJsonObject object;
    object.insert(QLatin1String("version"), version);
    object.insert(QLatin1String("sha256"), sha256);
    object.insert(QLatin1String("file"), file);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

GrammarStore& GrammarStore::shared()
{
    static GrammarStore store(defaultRoot());
    return store;
}

QString GrammarStore::defaultRoot()
{
    QString base = Platform::StandardLocations::applicationSupportDirectory();
    // With no application support folder the packs go to a temporary one, where they may have to
    // be downloaded again later.
    if (base.isEmpty())
        base = Platform::StandardLocations::temporaryDirectory() + QStringLiteral("/Korvex");
    return base + QStringLiteral("/Grammars/v1");
}

GrammarStore::GrammarStore(QString root)
    : m_root(std::move(root))
{
    QDir().mkpath(m_root);
}

// The override applies to every store in the process, not just the shared one, and clearing it
// brings back each store's own root.
void GrammarStore::setOverrideDirectory(std::optional<QString> directory)
{
    std::lock_guard lock(overrideMutex);
    overrideLocked() = std::move(directory);
}

std::optional<QString> GrammarStore::overrideDirectory()
{
    std::lock_guard lock(overrideMutex);
    return overrideLocked();
}

QString GrammarStore::directory() const
{
    if (const auto directory = overrideDirectory()) {
        QDir().mkpath(*directory);
        return *directory;
    }
    return m_root;
}

// Drops any folders in the manifest's path: "linux/python.so" gives "python.so". A path that ends
// in a slash gives an empty name, which the lookups and install() refuse.
QString GrammarStore::packFileName(const GrammarPackEntry& entry)
{
    return QFileInfo(entry.file).fileName();
}

// Checks only that something exists under the name; its bytes and its record are not looked at.
std::optional<QUrl> GrammarStore::installedURL(const GrammarPackEntry& entry) const
{
    const QString name = packFileName(entry);
    if (name.isEmpty())
        return std::nullopt;
    const QString path = QDir(directory()).filePath(name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

// The pack is not opened here, so a file altered after installation still counts as current;
// loadableURL() is what catches it.
bool GrammarStore::isCurrent(const GrammarPackEntry& entry, qint64 version) const
{
    const QString name = packFileName(entry);
    if (name.isEmpty())
        return false;
    std::optional<InstalledMetadata> record;
    {
        std::lock_guard lock(m_lock);
        if (const auto bytes = readFile(QDir(directory()).filePath(name + QStringLiteral(".meta.json"))))
            record = InstalledMetadata::decode(*bytes);
    }
    // The version must be equal, not merely high enough: a record of 5 is not current when 4 is
    // asked for, so a manifest can also lead back to an older pack.
    if (!record || record->version != version)
        return false;
    // Only the entry's digest needs lowering, as install() records it in lower case already.
    // Without a digest the version alone decides.
    if (entry.sha256 && !entry.sha256->isEmpty())
        return record->sha256 == entry.sha256->toLower();
    return true;
}

// The data is stored as given: the caller must have compared its digest with the expected one
// before.
Platform::Result<QUrl> GrammarStore::install(const QByteArray& data, const GrammarPackEntry& entry, qint64 version)
{
    const QString name = packFileName(entry);
    if (name.isEmpty())
        return Platform::failure(QStringLiteral("Korvex.GrammarStore"), 1, QStringLiteral("Invalid grammar file name"));
    const QString folder = directory();
    if (!QDir().mkpath(folder))
        return Platform::failure(QStringLiteral("Korvex.GrammarStore"), 2,
                                 QStringLiteral("Could not create the folder %1").arg(folder));
    const QString path = QDir(folder).filePath(name);
    // The pack goes first: a record never vouches for bytes not yet in place.
    if (auto written = Platform::writeFileAtomically(path, data); !written)
        return std::unexpected(written.error());
    // The digest is computed from the bytes written, not copied from the entry, so the record
    // describes what is really on disk.
    const InstalledMetadata record{version, sha256Hex(data), name};
    if (auto written = Platform::writeFileAtomically(path + QStringLiteral(".meta.json"), record.encode()); !written)
        return std::unexpected(written.error());
    return QUrl::fromLocalFile(path);
}

// Without an expected digest nothing is loadable. The pack is read into memory once, and both the
// hash and the copy use those bytes, so a change to the file in between cannot reach the copy.
std::optional<QUrl> GrammarStore::loadableURL(const GrammarPackEntry& entry, const QString& expectedSHA256) const
{
    const QString name = packFileName(entry);
    if (name.isEmpty() || expectedSHA256.isEmpty())
        return std::nullopt;
    const QString folder = directory();
    const auto bytes = readFile(QDir(folder).filePath(name));
    if (!bytes)
        return std::nullopt;
    const QString digest = sha256Hex(*bytes);
    if (digest != expectedSHA256.toLower())
        return std::nullopt;
    // The version only goes into the copy's name, so a missing or unreadable record leaves it at 0
    // and does not stop the load.
    qint64 version = 0;
    {
        std::lock_guard lock(m_lock);
        if (const auto record = readFile(QDir(folder).filePath(name + QStringLiteral(".meta.json"))))
            if (const auto metadata = InstalledMetadata::decode(*record))
                version = metadata->version;
    }
    // The copy holds exactly the bytes just hashed; an existing copy of that
    // name is trusted only when it still hashes the same.
    const QString loadedFolder = QDir(folder).filePath(QStringLiteral("loaded"));
    // python.so at version 3 with a digest starting 0123456789abcdef becomes
    // python.so.v3-0123456789abcdef. Different contents thus normally get a different path, which
    // lets a new pack load while the old one is still in use.
    const QString copy = QDir(loadedFolder).filePath(
        QStringLiteral("%1.v%2-%3").arg(name).arg(version).arg(digest.left(16)));
    const auto existing = readFile(copy);
    // The name carries only 16 of the 64 digits, so the full digest is compared. A matching copy
    // is not rewritten, as it may be loaded already.
    if (!existing || sha256Hex(*existing) != digest) {
        if (!QDir().mkpath(loadedFolder) || !Platform::writeFileAtomically(copy, *bytes))
            return std::nullopt;
    }
    return QUrl::fromLocalFile(copy);
}

// The result has 64 lower-case digits; comparisons elsewhere lower the expected digest to match,
// so the case must not change here.
QString GrammarStore::sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}
