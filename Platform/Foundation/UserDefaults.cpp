/*
 * Keeps two JSON layers in memory, the stored one read from a file and the registered one supplied
 * by callers, and answers typed reads by trying a converter on each in turn. Setters compare with
 * the stored layer first, then change memory, save the whole layer and emit changed() last, so a
 * listener already reads the new value. load() replaces the stored layer and decides through
 * m_unreadable whether save() may write; reads and changes in memory go on either way. standard()
 * works out its path anew on every call and reloads the same object when the path differs.
 */
#include "UserDefaults.h"

#include "AtomicFile.h"
#include "Bundle.h"
#include "TestingWriteGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <limits>

namespace Platform {

namespace {

// Sole key of the wrapper object by which toData() tells bytes from an ordinary dictionary.
const QString kDataKey = QStringLiteral("$data");

// A function-local static is built on first use, so it does not depend on the start-up order of
// other statics. An empty path means no override.
QString& standardFileOverride()
{
    static QString path;
    return path;
}

QString standardFilePath()
{
    if (!standardFileOverride().isEmpty())
        return standardFileOverride();
    const QString fromEnvironment = qEnvironmentVariable("KORVEX_SETTINGS_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return StandardLocations::configDirectory() + QStringLiteral("/settings.json");
}

// The stored layer first, then the registered one; a value the reader cannot
// convert counts as absent.
template <typename Convert>
auto layered(const QJsonObject& stored, const QJsonObject& registered, const QString& key, Convert convert)
    -> decltype(convert(QJsonValue()))
{
    for (const QJsonObject* layer : {&stored, &registered}) {
        const auto it = layer->constFind(key);
        if (it == layer->constEnd())
            continue;
        // Tests whether the conversion succeeded, not the value itself: a stored false is an
        // optional that holds false, so it is returned and a registered true is not consulted.
        if (auto converted = convert(*it))
            return converted;
    }
    return std::nullopt;
}

qint64 clampedInteger(double value)
{
    // A double of 2^63 does not fit in qint64 and converting it is undefined, hence >= and not >.
    // 1e19 gives the maximum. NaN passes both tests, so callers reject it first.
    constexpr double limit = 9223372036854775807.0;  // 2^63
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> toBool(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"yes" || text == u"1")
            return true;
        // Empty text converts to false rather than to none, so a stored "" hides a registered
        // true.
        if (text == u"false" || text == u"no" || text == u"0" || text.isEmpty())
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> toInteger(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // Integers keep every digit (beyond 2^53 too); fractions are truncated.
        return value.toInteger(clampedInteger(number));
    }
    case QJsonValue::String: {
        bool ok = false;
        // Parsed as an integer first, since "9007199254740993" would lose its last digit as a
        // double. "2.5" and "1e3" fail here and become 2 and 1000 through numberOf().
        const qint64 exact = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return exact;
        if (const auto number = numberOf(value.toString()))
            return clampedInteger(*number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> toDouble(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return numberOf(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<QString> toString(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 2^53 print as integers, so 5.0 reads "5", and the bound keeps the
        // cast in range. Others, such as 0.1, use the shortest digits that give the same double
        // back.
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
            return QString::number(value.toInteger(qint64(number)));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

// Matches just the shape setData() writes; a second key or a value that is not a string makes the
// object an ordinary dictionary.
std::optional<QByteArray> toData(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    if (!value.isObject() || object.size() != 1 || !object.value(kDataKey).isString())
        return std::nullopt;
    // Strict decoding: one bad character makes the value absent instead of returning partly
    // decoded bytes.
    auto decoded = QByteArray::fromBase64Encoding(object.value(kDataKey).toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QUrl> toUrl(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Paths are tested before URL parsing, because QUrl would take "/tmp/a" as a relative URL with
    // no scheme and it would be refused below.
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    if (text == u"~" || text.startsWith(QStringLiteral("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + text.mid(1));
    const QUrl url(text);
    // "notes.txt" parses as a valid relative URL; the scheme test is what refuses it.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QJsonArray> toArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

// Bytes written by setData() are an object too, so dictionary() returns their wrapper.
std::optional<QJsonObject> toObject(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: code running at exit may still read settings.
    static UserDefaults* instance = nullptr;
    const QString path = standardFilePath();
    if (!instance)
        instance = new UserDefaults(path);
    else if (instance->m_filePath != path)
        instance->repoint(path);
    return *instance;
}

void UserDefaults::setStandardFileOverride(const QString& path)
{
    standardFileOverride() = path;
}

// Loads at once, and loading may rename a damaged file, so constructing an object can already
// change the disk.
UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    load();
}

void UserDefaults::registerDefaults(const QJsonObject& defaults)
{
    QStringList affected;
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        // value() yields Undefined for an unknown key, so a first registration counts as a change.
        // A stored value hides the registered one, so its key is not announced. Signals wait until
        // all the defaults are in place.
        if (m_registered.value(it.key()) != *it && !m_stored.contains(it.key()))
            affected.append(it.key());
        m_registered.insert(it.key(), *it);
    }
    for (const QString& key : affected)
        Q_EMIT changed(key);
}

// A stored null is returned as it is, whereas the typed readers skip it and read the registered
// value.
QJsonValue UserDefaults::object(const QString& key) const
{
    const auto it = m_stored.constFind(key);
    if (it != m_stored.constEnd())
        return *it;
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    return m_stored.contains(key);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    return layered(m_stored, m_registered, key, toString);
}

bool UserDefaults::boolValue(const QString& key) const
{
    return layered(m_stored, m_registered, key, toBool).value_or(false);
}

qint64 UserDefaults::integer(const QString& key) const
{
    return layered(m_stored, m_registered, key, toInteger).value_or(0);
}

double UserDefaults::doubleValue(const QString& key) const
{
    return layered(m_stored, m_registered, key, toDouble).value_or(0.0);
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    return layered(m_stored, m_registered, key, toData);
}

std::optional<QUrl> UserDefaults::url(const QString& key) const
{
    return layered(m_stored, m_registered, key, toUrl);
}

std::optional<QJsonArray> UserDefaults::array(const QString& key) const
{
    return layered(m_stored, m_registered, key, toArray);
}

std::optional<QJsonObject> UserDefaults::dictionary(const QString& key) const
{
    return layered(m_stored, m_registered, key, toObject);
}

void UserDefaults::set(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined()) {
        removeObject(key);
        return;
    }
    // Compared with the stored layer alone: setting a key to its registered value still stores it,
    // and later registrations no longer affect it.
    const auto it = m_stored.constFind(key);
    if (it != m_stored.constEnd() && *it == value && it->type() == value.type())
        return;
    m_stored.insert(key, value);
    save();
    // Emitted even when save() wrote nothing, because reads already return the new value.
    Q_EMIT changed(key);
}

void UserDefaults::setValues(const QJsonObject& values)
{
    QStringList changedKeys;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto stored = m_stored.constFind(it.key());
        if (stored != m_stored.constEnd() && *stored == *it && stored->type() == it->type())
            continue;
        m_stored.insert(it.key(), *it);
        changedKeys.append(it.key());
    }
    if (changedKeys.isEmpty())
        return;
    // All keys are in memory by now, so a listener called for the first key already sees the
    // others' new values.
    save();
    for (const QString& key : std::as_const(changedKeys))
        Q_EMIT changed(key);
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    set(key, QJsonObject{{kDataKey, QString::fromLatin1(value.toBase64())}});
}

void UserDefaults::setUrl(const QString& key, const QUrl& value)
{
    if (value.isEmpty()) {
        removeObject(key);
        return;
    }
    set(key, value.toString(QUrl::FullyEncoded));
}

// The registered value shows through again. changed() is emitted even if it equals the value
// removed.
void UserDefaults::removeObject(const QString& key)
{
    if (!m_stored.contains(key))
        return;
    m_stored.remove(key);
    save();
    Q_EMIT changed(key);
}

void UserDefaults::reload()
{
    const QJsonObject before = m_stored;
    load();
    QSet<QString> keys;
    for (const QString& key : before.keys())
        keys.insert(key);
    for (const QString& key : m_stored.keys())
        keys.insert(key);
    QStringList affected;
    for (const QString& key : std::as_const(keys)) {
        // Compares what a reader would have seen: if 4 is registered and the file newly stores 4,
        // nothing is emitted.
        const QJsonValue old = before.contains(key) ? before.value(key) : m_registered.value(key);
        if (old != object(key))
            affected.append(key);
    }
    // QSet has no fixed order; sorting makes the order of the signals repeatable.
    affected.sort();
    for (const QString& key : affected)
        Q_EMIT changed(key);
}

void UserDefaults::repoint(const QString& filePath)
{
    m_filePath = filePath;
    reload();
}

void UserDefaults::load()
{
    // Cleared first, so that the early returns leave an empty stored layer, and a file that has
    // become readable can be saved to again after reload().
    m_stored = {};
    m_unreadable = false;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    // A huge file would be read whole: it cannot be settings, so it goes aside
    // like a damaged one. A FIFO would block the launch; it is left alone.
    const QFileInfo info(m_filePath);
    if (info.isFile() && info.size() > maximumFileSize) {
        moveAside();
        return;
    }
    // A directory passes this test and fails in open() below, whose warning then gives the reason.
    if (!info.isFile() && !info.isDir()) {
        qWarning("Settings file %s is not a regular file; changes will not be saved", qPrintable(m_filePath));
        m_unreadable = true;
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Settings file %s cannot be read (%s); changes will not be saved", qPrintable(m_filePath),
                 qPrintable(file.errorString()));
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON with an array at the top counts as damaged too, since the store needs keys.
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_stored = document.object();
        return;
    }
    moveAside();
}

// A damaged file is kept for the user to inspect rather than overwritten by the
// next change.
void UserDefaults::moveAside()
{
    if (TestingWriteGuard::refuses(m_filePath)) {
        m_unreadable = true;
        return;
    }
    QString aside = m_filePath + QStringLiteral(".bad");
    // exists() follows links and is false for a dangling one, so links are tested apart and their
    // names are not reused.
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = m_filePath + QStringLiteral(".bad.") + QString::number(n);
    // After a successful move m_unreadable stays false, and the next save creates a fresh file at
    // the old path.
    if (QFile::rename(m_filePath, aside)) {
        qWarning("Settings file %s is not a JSON object of at most %lld bytes; moved it to %s", qPrintable(m_filePath), maximumFileSize,
                 qPrintable(aside));
        return;
    }
    qWarning("Settings file %s is not a usable JSON object and cannot be moved aside; changes will not be saved",
             qPrintable(m_filePath));
    m_unreadable = true;
}

void UserDefaults::save()
{
    if (m_unreadable || TestingWriteGuard::refuses(m_filePath))
        return;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The whole stored layer is written, without registered values. After a failed write memory
    // keeps the change, so the next save includes it.
    const auto written = writeFileAtomically(m_filePath, QJsonDocument(m_stored).toJson(QJsonDocument::Indented));
    if (!written)
        qWarning("Settings not saved: %s", qPrintable(written.error().description));
}

} // namespace Platform
