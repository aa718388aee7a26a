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
// Main thread only.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process-wide store. Its file is settings.json under the config folder,
    // or the file named by setStandardFileOverride() / $KORVEX_SETTINGS_FILE.
    static UserDefaults& standard();
    // Points standard() at another file (tests); takes effect on the next call.
    static void setStandardFileOverride(const QString& path);

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Registration only supplies values read when the user stored none; it writes nothing.
    void registerDefaults(const QJsonObject& defaults);

    // Stored value, else registered value, else Undefined.
    QJsonValue object(const QString& key) const;
    bool hasStoredValue(const QString& key) const;

    std::optional<QString> string(const QString& key) const;
    bool boolValue(const QString& key) const;      // bool; number != 0; "true"/"yes"/"1"; else false
    qint64 integer(const QString& key) const;      // number (truncated), numeric string, bool; else 0
    double doubleValue(const QString& key) const;  // number, numeric string, bool; else 0
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QUrl> url(const QString& key) const;
    std::optional<QJsonArray> array(const QString& key) const;
    std::optional<QJsonObject> dictionary(const QString& key) const;

    void set(const QString& key, const QJsonValue& value);
    void setString(const QString& key, const QString& value) { set(key, value); }
    void setBool(const QString& key, bool value) { set(key, value); }
    void setInteger(const QString& key, qint64 value) { set(key, double(value)); }
    void setDouble(const QString& key, double value) { set(key, value); }
    void setData(const QString& key, const QByteArray& value);
    void setUrl(const QString& key, const QUrl& value);
    void removeObject(const QString& key);

    // Reads the file again (changes written by another process).
    void reload();

Q_SIGNALS:
    void changed(const QString& key);

private:
    void load();
    void save();

    QString m_filePath;
    QJsonObject m_stored;
    QJsonObject m_registered;
};

} // namespace Platform
