#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Appearance/ThemeMode.h>
#include <Korvex/Appearance/UITheme.h>

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

struct RgbaCase {
    const char* text;
    int red, green, blue, alpha;
};

TEST(HexColor, ParsesSixAndEightDigitForms)
{
    const RgbaCase cases[] = {
        {" #1E1E1E\n", 30, 30, 30, 255},
        {"1e1e1e", 30, 30, 30, 255},
        {"#1e1e1e80", 30, 30, 30, 128},
        {"\t#0969dA ", 9, 105, 218, 255},
        {"FF000000", 255, 0, 0, 0},
    };
    for (const RgbaCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = colorFromHex(QString::fromUtf8(c.text));
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(color->red(), c.red);
        EXPECT_EQ(color->green(), c.green);
        EXPECT_EQ(color->blue(), c.blue);
        EXPECT_EQ(color->alpha(), c.alpha);
    }
}

TEST(HexColor, MalformedTextsGiveNoColour)
{
    const char* cases[] = {"#fff", "#1e1e1e8", "##1e1e1e", "#1e1e1g", "", "#", "   ", "0x1e1e1e",
                           "#1e 1e1e", "#1e1e1e1e1e", "+1e1e1e", "#１e1e1e"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(colorFromHex(QString::fromUtf8(text)).has_value());
    }
}

TEST(HexColor, FormatsUpperCaseWithoutAlphaRoundingHalvesUp)
{
    EXPECT_EQ(veskHexString(*colorFromHex(QStringLiteral("#0969da"))), QStringLiteral("#0969DA"));
    EXPECT_EQ(veskHexString(*colorFromHex(QStringLiteral("#1e1e1e80"))), QStringLiteral("#1E1E1E"));
    EXPECT_EQ(veskHexString(QColor::fromRgbF(0.5f, 0.0f, 1.0f)), QStringLiteral("#8000FF"));
    EXPECT_EQ(veskHexString(QColor::fromRgbF(1.5f, -0.25f, 0.2f)), QStringLiteral("#FF0033"));
    EXPECT_EQ(veskHexString(QColor::fromHsv(0, 255, 255)), QStringLiteral("#FF0000"));
    EXPECT_EQ(veskHexString(QColor()), QStringLiteral("#000000"));
}

TEST(ThemeMode, RawValuesRoundTripAndOthersGiveNone)
{
    for (const ThemeMode mode : ThemeModes::allCases)
        EXPECT_EQ(ThemeModes::fromRawValue(ThemeModes::rawValue(mode)), mode);
    EXPECT_EQ(ThemeModes::rawValue(ThemeMode::dark), QStringLiteral("dark"));
    EXPECT_FALSE(ThemeModes::fromRawValue(QStringLiteral("Dark")).has_value());
    EXPECT_FALSE(ThemeModes::fromRawValue(QString()).has_value());
}

TEST(BuiltInThemes, OrderNamesAndKeyCounts)
{
    const QList<EditorTheme>& themes = EditorTheme::allThemes();
    const QStringList names{"VS Code Dark+", "VS Code Light+", "GitHub Dark", "GitHub Light", "Monokai",
                            "Solarized Dark", "Solarized Light", "One Dark", "Dracula", "Nord"};
    const bool dark[] = {true, false, true, false, true, true, false, true, true, true};
    ASSERT_EQ(themes.size(), 10);
    ASSERT_EQ(EditorTheme::colorKeys().size(), 35);
    for (int i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(themes[i].name, names[i]);
        EXPECT_EQ(themes[i].isDark, dark[i]);
        if (i < 2) {
            QStringList keys = EditorTheme::colorKeys();
            keys.sort();
            EXPECT_EQ(QStringList(themes[i].colors.keys()), keys);
        } else {
            EXPECT_EQ(themes[i].colors.size(), 33);
            EXPECT_FALSE(themes[i].colors.contains(QStringLiteral("regex")));
            EXPECT_FALSE(themes[i].colors.contains(QStringLiteral("escape")));
        }
        for (auto it = themes[i].colors.cbegin(); it != themes[i].colors.cend(); ++it)
            EXPECT_TRUE(colorFromHex(it.value()).has_value()) << it.key().toStdString();
    }
    EXPECT_EQ(EditorTheme::defaultDark(), themes.first());
    EXPECT_EQ(EditorTheme::nord(), themes.last());
}

TEST(BuiltInThemes, SampleColoursMatchTheTable)
{
    struct Sample {
        const EditorTheme& theme;
        const char* key;
        const char* color;
    };
    const Sample samples[] = {
        {EditorTheme::defaultDark(), "background", "#1e1e1e"},
        {EditorTheme::defaultDark(), "escape", "#d7ba7d"},
        {EditorTheme::defaultDark(), "findMatch", "#613214"},
        {EditorTheme::defaultLight(), "lineNumber", "#1f6f7d"},
        {EditorTheme::defaultLight(), "regex", "#811f3f"},
        {EditorTheme::defaultLight(), "attribute", "#ff0000"},
        {EditorTheme::githubDark(), "currentLine", "#1f3a5f"},
        {EditorTheme::githubLight(), "variable", "#e36209"},
        {EditorTheme::monokai(), "lineNumber", "#90908a"},
        {EditorTheme::solarizedDark(), "controlKeyword", "#cb4b16"},
        {EditorTheme::solarizedLight(), "background", "#fdf6e3"},
        {EditorTheme::oneDark(), "cursor", "#528bff"},
        {EditorTheme::dracula(), "string", "#f1fa8c"},
        {EditorTheme::nord(), "namespace", "#8fbcbb"},
        {EditorTheme::nord(), "error", "#f14c4c"},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(s.theme.colors.value(QString::fromLatin1(s.key)), QString::fromLatin1(s.color))
            << s.theme.name.toStdString() << " " << s.key;
}

TEST(BuiltInThemes, ChromeThemes)
{
    EXPECT_EQ(UITheme::light().name, QStringLiteral("Light"));
    EXPECT_FALSE(UITheme::light().isDark);
    EXPECT_EQ(UITheme::dark().name, QStringLiteral("Dark"));
    EXPECT_TRUE(UITheme::dark().isDark);
    EXPECT_EQ(UITheme::light().colors.size(), 19);
    EXPECT_EQ(UITheme::dark().colors.keys(), UITheme::light().colors.keys());
    EXPECT_EQ(UITheme::dark().colors.value("statusBarBackground"), QStringLiteral("#007acc"));
    EXPECT_EQ(UITheme::light().colors.value("statusBarBackground"), QStringLiteral("#e9eaee"));
    EXPECT_EQ(UITheme::light().colors.value("sidebarItemSelected"), QStringLiteral("#dbe7fb"));
    EXPECT_EQ(UITheme::dark().colors.value("findMatch"), QStringLiteral("#ffff00"));
}

Platform::Result<EditorTheme> decodeText(const char* json)
{
    return EditorTheme::decode(QByteArray(json));
}

TEST(EditorThemeJson, DecodingNeedsAllThreeKeysWithTheirTypes)
{
    const char* failing[] = {
        R"({"name": "A", "isDark": true})",
        R"({"isDark": true, "colors": {}})",
        R"({"name": "A", "colors": {}})",
        R"({"name": "A", "isDark": "true", "colors": {}})",
        R"({"name": 3, "isDark": true, "colors": {}})",
        R"({"name": "A", "isDark": true, "colors": []})",
        R"({"name": "A", "isDark": true, "colors": {"background": 5}})",
        R"(["A"])",
        "not json",
    };
    for (const char* json : failing) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(decodeText(json).has_value());
    }

    const auto extra = decodeText(R"({"name": "A", "isDark": false, "colors": {}, "author": "me"})");
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->name, QStringLiteral("A"));
    EXPECT_FALSE(extra->isDark);
    EXPECT_TRUE(extra->colors.isEmpty());
}

TEST(EditorThemeJson, RoundTripKeepsTheThreeKeys)
{
    const auto decoded =
        decodeText(R"({"name": "Mine", "isDark": true, "colors": {"background": "#101010", "keyword": "#ABCDEF"}})");
    ASSERT_TRUE(decoded.has_value());
    const QJsonObject encoded = QJsonDocument::fromJson(decoded->encoded()).object();
    EXPECT_EQ(encoded.keys(), (QStringList{"colors", "isDark", "name"}));
    EXPECT_EQ(encoded.value("name").toString(), QStringLiteral("Mine"));
    EXPECT_TRUE(encoded.value("isDark").toBool());
    EXPECT_EQ(encoded.value("colors").toObject(),
              (QJsonObject{{"background", "#101010"}, {"keyword", "#ABCDEF"}}));

    const QList<EditorTheme> list{EditorTheme::monokai(), *decoded};
    const auto again = EditorTheme::decodeList(EditorTheme::encodeList(list));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, list);
    EXPECT_FALSE(EditorTheme::decodeList(QByteArray(R"([{"name": "A"}])")).has_value());
}

} // namespace
