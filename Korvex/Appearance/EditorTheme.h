#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// An editor colour theme: a named map from colour key ("background", "keyword", ...)
// to a colour text ("#1e1e1e"). A missing key is allowed; every reader has its own
// fallback colour. Custom themes are identified by their name.
struct EditorTheme {
    QString name;
    bool isDark = false;
    QMap<QString, QString> colors;

    friend bool operator==(const EditorTheme&, const EditorTheme&) = default;

    // The 35 keys the theme editor offers, in its order.
    static const QStringList& colorKeys();

    // Built-in themes, each made once on first use. allThemes() lists them in the
    // order of every theme list and menu.
    static const EditorTheme& defaultDark();
    static const EditorTheme& defaultLight();
    static const EditorTheme& githubDark();
    static const EditorTheme& githubLight();
    static const EditorTheme& monokai();
    static const EditorTheme& solarizedDark();
    static const EditorTheme& solarizedLight();
    static const EditorTheme& oneDark();
    static const EditorTheme& dracula();
    static const EditorTheme& nord();
    static const QList<EditorTheme>& allThemes();

    // JSON form {"name": string, "isDark": bool, "colors": {string: string}}. Encoding
    // writes the three keys; decoding needs all three with these types (a colour
    // value that is not a string fails too) and ignores any other key.
    QJsonObject toJson() const;
    static Platform::Result<EditorTheme> fromJson(const QJsonObject& object);

    // The stored forms: one theme as a JSON object, a list as a JSON array.
    QByteArray encoded() const;
    static Platform::Result<EditorTheme> decode(const QByteArray& json);
    static QByteArray encodeList(const QList<EditorTheme>& themes);
    static Platform::Result<QList<EditorTheme>> decodeList(const QByteArray& json);
};
