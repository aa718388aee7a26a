/*
 * Turns a page theme into a block of CSS rules that override the page's own styles. Each colour is
 * looked up in the theme by key and replaced by a built-in fallback when it is missing or not a
 * hex colour. The page rules come first, then one rule per syntax token class, then the colour
 * scheme for what the web engine draws itself.
 */
#include "MarkdownHTMLRenderer.h"

#include <QRegularExpression>

namespace {

// The value goes into the stylesheet as text, so only # with 3, 4, 6 or 8 hex digits is taken; a
// theme value such as "red" gives the fallback.
QString colour(const MarkdownPageTheme& theme, const QString& key, const char* fallback)
{
    static const QRegularExpression hex(QStringLiteral(
        "^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    const auto found = theme.colors.constFind(key);
    if (found != theme.colors.constEnd() && hex.match(*found).hasMatch())
        return *found;
    return QString::fromLatin1(fallback);
}

} // namespace

QString MarkdownHTMLRenderer::themeOverrideCSS(const std::optional<MarkdownPageTheme>& theme)
{
    // Without a theme there is nothing to override, so the result is empty and the colour scheme
    // rule is left out as well.
    if (!theme)
        return {};
    const bool dark = theme->isDark;
    // Picks the fallback by the theme's darkness: a dark theme without "background" gets #1e1e1e,
    // a light one #ffffff.
    const auto page = [&](const char* key, const char* darkDefault, const char* lightDefault) {
        return colour(*theme, QString::fromLatin1(key), dark ? darkDefault : lightDefault);
    };
    const QString background = page("background", "#1e1e1e", "#ffffff");
    const QString foreground = page("foreground", "#d4d4d4", "#000000");
    const QString muted = page("lineNumber", "#858585", "#6e7781");
    const QString rule = page("guide", "#404040", "#d0d7de");
    const QString panel = page("currentLine", "#2a2d2e", "#f3f4f6");
    const QString link = page("namespace", "#4ec9b0", "#0969da");

    // Also closes the rule, so each selector below opens the brace and must leave it open: "a { "
    // with a link colour of #0969da becomes "a { color: #0969da !important; }".
    const auto declarations = [](std::initializer_list<std::pair<const char*, QString>> list) {
        QStringList parts;
        for (const auto& [property, value] : list)
            parts.append(QString::fromLatin1(property) + QStringLiteral(": ") + value + QStringLiteral(" !important"));
        return parts.join(QStringLiteral("; ")) + QStringLiteral("; }");
    };
    const QStringList rules{
        QStringLiteral("body { ") + declarations({{"background", background}, {"color", foreground}}),
        QStringLiteral("a { ") + declarations({{"color", link}}),
        QStringLiteral("code, pre { ") + declarations({{"background", panel}, {"color", foreground}}),
        QStringLiteral("blockquote { ") + declarations({{"color", muted}, {"border-left-color", rule}}),
        QStringLiteral("th, td { ") + declarations({{"border-color", rule}}),
        QStringLiteral("th { ") + declarations({{"background", panel}}),
        QStringLiteral("hr, .toc, .frontmatter { ") + declarations({{"border-color", rule}}),
        QStringLiteral(".toc { ") + declarations({{"color", foreground}}),
        QStringLiteral(".frontmatter { ") + declarations({{"color", foreground}}),
        QStringLiteral(".footnotes { ") + declarations({{"color", muted}}),
    };
    QString css = rules.join(u'\n');

    // Each entry is the token class, then the theme key and its fallback. Class and key can
    // differ: "module" reads "namespace", the key the link colour uses too. These fallbacks are
    // the same for dark and light themes.
    static const std::pair<const char*, std::pair<const char*, const char*>> tokens[] = {
        {"comment", {"comment", "#6a9955"}},           {"string", {"string", "#ce9178"}},
        {"number", {"number", "#b5cea8"}},             {"keyword", {"keyword", "#569cd6"}},
        {"type", {"type", "#4ec9b0"}},                 {"function", {"function", "#dcdcaa"}},
        {"variable", {"variable", "#9cdcfe"}},         {"constant", {"constant", "#4fc1ff"}},
        {"operator", {"operator", "#d4d4d4"}},         {"property", {"property", "#9cdcfe"}},
        {"parameter", {"parameter", "#9cdcfe"}},       {"decorator", {"decorator", "#dcdcaa"}},
        {"preprocessor", {"preprocessor", "#c586c0"}}, {"tag", {"tag", "#569cd6"}},
        {"attribute", {"attribute", "#9cdcfe"}},       {"module", {"namespace", "#4ec9b0"}},
        {"punctuation", {"punctuation", "#d4d4d4"}},   {"regex", {"regex", "#d16969"}},
    };
    for (const auto& [tokenClass, source] : tokens) {
        css += QStringLiteral(".tok-") + QString::fromLatin1(tokenClass) + QStringLiteral(" { color: ")
            + colour(*theme, QString::fromLatin1(source.first), source.second) + QStringLiteral(" !important; }\n");
    }
    // The page's scroll bars and form controls are the web engine's, drawn
    // after the page's colour scheme, not after the desktop's: without this a
    // dark theme got light scroll bars.
    css += QStringLiteral(":root { color-scheme: ") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral(" !important; }\n");
    return css;
}
