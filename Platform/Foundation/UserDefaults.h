#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {

// The user's settings: a typed JSON store in $XDG_CONFIG_HOME/Korvex/settings.json
// with a registered-defaults layer underneath. Values keep their JSON type: a stored
// bool reads back as a bool. Byte data is stored as {"$data": "<base64>"} and URLs
// as their string form, so every value survives a round trip through the file.
// Every set and remove rewrites the file atomically. A file that is not a JSON object
// or is larger than maximumFileSize is moved aside by renaming ("settings.json.bad",
// then "settings.json.bad.1", ...) and the registered values apply; a file that exists but cannot be read is never
// overwritten. Main thread only.
//
// The typed readers convert what they find (below); a stored value they cannot read
// as their type (an array where a bool is expected, "abc" where a number is) counts
// as absent, so the registered value is read instead, then the zero value or none.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process-wide store. Its file is settings.json under the config folder,
    // or the file named by setStandardFileOverride() / $KORVEX_SETTINGS_FILE. When
    // the chosen file changes, the same object re-reads from the new file (emitting
    // changed() for keys whose value differs), so references stay valid.
    static UserDefaults& standard();
    // Points standard() at another file (tests); takes effect on the next call.
    static void setStandardFileOverride(const QString& path);

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    // Room for every setting and the session copy kept among them.
    static constexpr qint64 maximumFileSize = qint64(32) << 20;

    QString filePath() const { return m_filePath; }

    // Registration only supplies values read when the user stored none; it writes
    // nothing. Later registrations of a key replace earlier ones.
    void registerDefaults(const QJsonObject& defaults);

    // Stored value, else registered value, else Undefined.
    QJsonValue object(const QString& key) const;
    bool hasStoredValue(const QString& key) const;

    std::optional<QString> string(const QString& key) const;  // string; number as text; bool as "1"/"0"
    bool boolValue(const QString& key) const;      // bool; number != 0; "true"/"yes"/"1" vs "false"/"no"/"0"/""; else false
    qint64 integer(const QString& key) const;      // number (truncated), numeric string, bool; else 0
    double doubleValue(const QString& key) const;  // number, numeric string, bool; else 0
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QUrl> url(const QString& key) const;  // URL string, or an absolute or "~/" path
    std::optional<QJsonArray> array(const QString& key) const;
    std::optional<QJsonObject> dictionary(const QString& key) const;

    // Setting an undefined value removes the key; setting the stored value again writes nothing.
    void set(const QString& key, const QJsonValue& value);
    void setString(const QString& key, const QString& value) { set(key, value); }
    void setBool(const QString& key, bool value) { set(key, value); }
    void setInteger(const QString& key, qint64 value) { set(key, QJsonValue(value)); }
    void setDouble(const QString& key, double value) { set(key, value); }
    void setData(const QString& key, const QByteArray& value);
    void setUrl(const QString& key, const QUrl& value);  // an empty URL removes the key
    void removeObject(const QString& key);
    // Sets every key of values as set() does, with one write of the file for all of
    // them (none when every value is already stored); changed() follows for each key
    // that changed, in the object's key order.
    void setValues(const QJsonObject& values);

    // Reads the file again (changes written by another process).
    void reload();

Q_SIGNALS:
    void changed(const QString& key);

private:
    void load();
    void save();
    void moveAside();
    void repoint(const QString& filePath);

    QString m_filePath;
    QJsonObject m_stored;
    QJsonObject m_registered;
    bool m_unreadable = false;  // the file exists but could not be read: never overwrite it
};

} // namespace Platform
