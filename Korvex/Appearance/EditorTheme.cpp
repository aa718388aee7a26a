#include "EditorTheme.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace {

constexpr int kBuiltInCount = 10;

struct ColorRow {
    const char* key;
    std::array<const char*, kBuiltInCount> values;  // nullptr: the theme leaves the key out
};

// Columns: defaultDark, defaultLight, githubDark, githubLight, monokai,
// solarizedDark, solarizedLight, oneDark, dracula, nord. Rows in colorKeys() order.
constexpr ColorRow kColorRows[] = {
    {"background", {"#1e1e1e", "#ffffff", "#0d1117", "#ffffff", "#272822", "#002b36", "#fdf6e3", "#282c34", "#282a36", "#2e3440"}},
    {"foreground", {"#d4d4d4", "#111111", "#e6edf3", "#24292f", "#f8f8f2", "#839496", "#657b83", "#abb2bf", "#f8f8f2", "#d8dee9"}},
    {"lineNumber", {"#858585", "#1f6f7d", "#8b949e", "#6e7781", "#90908a", "#586e75", "#93a1a1", "#636d83", "#6272a4", "#616e88"}},
    {"lineNumberBackground", {"#1e1e1e", "#f3f6f8", "#161b22", "#f6f8fa", "#272822", "#002b36", "#fdf6e3", "#282c34", "#282a36", "#2e3440"}},
    {"currentLine", {"#2a2d2e", "#eef4fb", "#1f3a5f", "#fff8c5", "#3e3d32", "#073642", "#eee8d5", "#2c313c", "#44475a", "#3b4252"}},
    {"selection", {"#264f78", "#b6d9ff", "#264f78", "#a8d0ff", "#49483e", "#073642", "#eee8d5", "#3e4451", "#44475a", "#434c5e"}},
    {"cursor", {"#aeafad", "#111111", "#58a6ff", "#0969da", "#f8f8f0", "#93a1a1", "#586e75", "#528bff", "#f8f8f2", "#d8dee9"}},
    {"invisibles", {"#404040", "#b0b0b0", "#8b949e", "#6a737d", "#75715e", "#586e75", "#93a1a1", "#5c6370", "#6272a4", "#616e88"}},
    {"guide", {"#404040", "#b0b0b0", "#8b949e", "#6a737d", "#75715e", "#586e75", "#93a1a1", "#5c6370", "#6272a4", "#616e88"}},
    {"bracketMatch", {"#888888", "#767676", "#79c0ff", "#005cc5", "#ae81ff", "#6c71c4", "#6c71c4", "#d19a66", "#bd93f9", "#b48ead"}},
    {"findMatch", {"#613214", "#b8bc8c", "#264f78", "#a8d0ff", "#49483e", "#073642", "#eee8d5", "#3e4451", "#44475a", "#434c5e"}},
    {"findMatchCurrent", {"#9e6a03", "#dd5f00", "#264f78", "#a8d0ff", "#49483e", "#073642", "#eee8d5", "#3e4451", "#44475a", "#434c5e"}},
    {"error", {"#f14c4c", "#cd3131", "#f14c4c", "#f14c4c", "#f14c4c", "#f14c4c", "#f14c4c", "#f14c4c", "#f14c4c", "#f14c4c"}},
    {"warning", {"#cca700", "#bf8803", "#cca700", "#cca700", "#cca700", "#cca700", "#cca700", "#cca700", "#cca700", "#cca700"}},
    {"info", {"#3794ff", "#0451a5", "#3794ff", "#3794ff", "#3794ff", "#3794ff", "#3794ff", "#3794ff", "#3794ff", "#3794ff"}},
    {"comment", {"#6a9955", "#008000", "#8b949e", "#6a737d", "#75715e", "#586e75", "#93a1a1", "#5c6370", "#6272a4", "#616e88"}},
    {"keyword", {"#569cd6", "#0000ff", "#ff7b72", "#cf222e", "#f92672", "#859900", "#859900", "#c678dd", "#ff79c6", "#81a1c1"}},
    {"controlKeyword", {"#c586c0", "#af00db", "#ff7b72", "#cf222e", "#f92672", "#cb4b16", "#cb4b16", "#c678dd", "#ff79c6", "#81a1c1"}},
    {"string", {"#ce9178", "#a31515", "#a5d6ff", "#a31515", "#e6db74", "#2aa198", "#2aa198", "#98c379", "#f1fa8c", "#a3be8c"}},
    {"number", {"#b5cea8", "#098658", "#79c0ff", "#005cc5", "#ae81ff", "#d33682", "#d33682", "#d19a66", "#bd93f9", "#b48ead"}},
    {"function", {"#dcdcaa", "#795e26", "#d2a8ff", "#6f42c1", "#a6e22e", "#268bd2", "#268bd2", "#61afef", "#50fa7b", "#88c0d0"}},
    {"type", {"#4ec9b0", "#267f99", "#79c0ff", "#005cc5", "#66d9ef", "#b58900", "#b58900", "#e5c07b", "#8be9fd", "#8fbcbb"}},
    {"variable", {"#9cdcfe", "#001080", "#ffa657", "#e36209", "#f8f8f2", "#b58900", "#b58900", "#e06c75", "#f8f8f2", "#d8dee9"}},
    {"property", {"#9cdcfe", "#001080", "#ffa657", "#e36209", "#f8f8f2", "#b58900", "#b58900", "#e06c75", "#f8f8f2", "#d8dee9"}},
    {"parameter", {"#9cdcfe", "#001080", "#ffa657", "#e36209", "#f8f8f2", "#b58900", "#b58900", "#e06c75", "#f8f8f2", "#d8dee9"}},
    {"constant", {"#4fc1ff", "#0070c1", "#79c0ff", "#005cc5", "#ae81ff", "#6c71c4", "#6c71c4", "#d19a66", "#bd93f9", "#b48ead"}},
    {"operator", {"#d4d4d4", "#000000", "#e6edf3", "#24292f", "#f8f8f2", "#839496", "#657b83", "#abb2bf", "#f8f8f2", "#d8dee9"}},
    {"punctuation", {"#d4d4d4", "#000000", "#e6edf3", "#24292f", "#f8f8f2", "#839496", "#657b83", "#abb2bf", "#f8f8f2", "#d8dee9"}},
    {"tag", {"#569cd6", "#800000", "#ff7b72", "#cf222e", "#f92672", "#859900", "#859900", "#c678dd", "#ff79c6", "#81a1c1"}},
    {"attribute", {"#9cdcfe", "#ff0000", "#ffa657", "#e36209", "#f8f8f2", "#b58900", "#b58900", "#e06c75", "#f8f8f2", "#d8dee9"}},
    {"regex", {"#d16969", "#811f3f", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"escape", {"#d7ba7d", "#ee0000", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"decorator", {"#dcdcaa", "#795e26", "#d2a8ff", "#6f42c1", "#a6e22e", "#268bd2", "#268bd2", "#61afef", "#50fa7b", "#88c0d0"}},
    {"preprocessor", {"#c586c0", "#af00db", "#ff7b72", "#cf222e", "#f92672", "#cb4b16", "#cb4b16", "#c678dd", "#ff79c6", "#81a1c1"}},
    {"namespace", {"#4ec9b0", "#267f99", "#79c0ff", "#005cc5", "#66d9ef", "#b58900", "#b58900", "#e5c07b", "#8be9fd", "#8fbcbb"}},
};

struct ThemeHeader {
    const char* name;
    bool isDark;
};

constexpr std::array<ThemeHeader, kBuiltInCount> kHeaders{{
    {"VS Code Dark+", true},
    {"VS Code Light+", false},
    {"GitHub Dark", true},
    {"GitHub Light", false},
    {"Monokai", true},
    {"Solarized Dark", true},
    {"Solarized Light", false},
    {"One Dark", true},
    {"Dracula", true},
    {"Nord", true},
}};

EditorTheme makeBuiltIn(int column)
{
    EditorTheme theme;
    theme.name = QString::fromUtf8(kHeaders[column].name);
    theme.isDark = kHeaders[column].isDark;
    for (const ColorRow& row : kColorRows) {
        if (row.values[column])
            theme.colors.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.values[column]));
    }
    return theme;
}

const QList<EditorTheme>& builtIns()
{
    static const QList<EditorTheme> themes = [] {
        QList<EditorTheme> list;
        for (int column = 0; column < kBuiltInCount; ++column)
            list.append(makeBuiltIn(column));
        return list;
    }();
    return themes;
}

constexpr auto kDomain = "EditorTheme";

Platform::Error decodingError(const QString& description)
{
    return Platform::Error::make(QString::fromLatin1(kDomain), 1, description);
}

Platform::Result<QJsonDocument> parseDocument(const QByteArray& json)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(decodingError(error.errorString()));
    return document;
}

} // namespace

const QStringList& EditorTheme::colorKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const ColorRow& row : kColorRows)
            list.append(QString::fromLatin1(row.key));
        return list;
    }();
    return keys;
}

const EditorTheme& EditorTheme::defaultDark() { return builtIns()[0]; }
const EditorTheme& EditorTheme::defaultLight() { return builtIns()[1]; }
const EditorTheme& EditorTheme::githubDark() { return builtIns()[2]; }
const EditorTheme& EditorTheme::githubLight() { return builtIns()[3]; }
const EditorTheme& EditorTheme::monokai() { return builtIns()[4]; }
const EditorTheme& EditorTheme::solarizedDark() { return builtIns()[5]; }
const EditorTheme& EditorTheme::solarizedLight() { return builtIns()[6]; }
const EditorTheme& EditorTheme::oneDark() { return builtIns()[7]; }
const EditorTheme& EditorTheme::dracula() { return builtIns()[8]; }
const EditorTheme& EditorTheme::nord() { return builtIns()[9]; }
const QList<EditorTheme>& EditorTheme::allThemes() { return builtIns(); }

QJsonObject EditorTheme::toJson() const
{
    QJsonObject colorObject;
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        colorObject.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("isDark"), isDark},
                       {QStringLiteral("colors"), colorObject}};
}

Platform::Result<EditorTheme> EditorTheme::fromJson(const QJsonObject& object)
{
    const QJsonValue nameValue = object.value(QStringLiteral("name"));
    const QJsonValue darkValue = object.value(QStringLiteral("isDark"));
    const QJsonValue colorsValue = object.value(QStringLiteral("colors"));
    if (!nameValue.isString())
        return std::unexpected(decodingError(QStringLiteral("\"name\" is missing or not a string")));
    if (!darkValue.isBool())
        return std::unexpected(decodingError(QStringLiteral("\"isDark\" is missing or not a boolean")));
    if (!colorsValue.isObject())
        return std::unexpected(decodingError(QStringLiteral("\"colors\" is missing or not an object")));
    EditorTheme theme;
    theme.name = nameValue.toString();
    theme.isDark = darkValue.toBool();
    const QJsonObject colorObject = colorsValue.toObject();
    for (auto it = colorObject.begin(); it != colorObject.end(); ++it) {
        if (!it->isString())
            return std::unexpected(decodingError(QStringLiteral("colour \"%1\" is not a string").arg(it.key())));
        theme.colors.insert(it.key(), it->toString());
    }
    return theme;
}

QByteArray EditorTheme::encoded() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

Platform::Result<EditorTheme> EditorTheme::decode(const QByteArray& json)
{
    const auto document = parseDocument(json);
    if (!document)
        return std::unexpected(document.error());
    if (!document->isObject())
        return std::unexpected(decodingError(QStringLiteral("a theme is a JSON object")));
    return fromJson(document->object());
}

QByteArray EditorTheme::encodeList(const QList<EditorTheme>& themes)
{
    QJsonArray array;
    for (const EditorTheme& theme : themes)
        array.append(theme.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Platform::Result<QList<EditorTheme>> EditorTheme::decodeList(const QByteArray& json)
{
    const auto document = parseDocument(json);
    if (!document)
        return std::unexpected(document.error());
    if (!document->isArray())
        return std::unexpected(decodingError(QStringLiteral("a theme list is a JSON array")));
    QList<EditorTheme> themes;
    for (const QJsonValue& value : document->array()) {
        if (!value.isObject())
            return std::unexpected(decodingError(QStringLiteral("a theme is a JSON object")));
        auto theme = fromJson(value.toObject());
        if (!theme)
            return std::unexpected(theme.error());
        themes.append(*theme);
    }
    return themes;
}
