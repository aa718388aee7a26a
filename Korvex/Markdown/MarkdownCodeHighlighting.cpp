/*
 * Turns the code of a block into HTML whose coloured runs are spans. The language is mapped to a
 * file extension, the highlighter returns tokens for it, and these are sorted and written from
 * left to right with the text between them. Without a language, a highlighter or tokens, the
 * result is the escaped code alone.
 */
#include "MarkdownHTMLRenderer.h"

#include "MarkdownEscape.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// Only names from this list reach the class attribute, which is why the caller can write the
// result there unescaped; other names become "plain".
QString MarkdownHTMLRenderer::tokenClass(const QString& tokenName)
{
    static const QSet<QString> known{
        QStringLiteral("comment"),   QStringLiteral("string"),       QStringLiteral("number"),
        QStringLiteral("keyword"),   QStringLiteral("type"),         QStringLiteral("function"),
        QStringLiteral("variable"),  QStringLiteral("constant"),     QStringLiteral("operator"),
        QStringLiteral("property"),  QStringLiteral("parameter"),    QStringLiteral("decorator"),
        QStringLiteral("preprocessor"), QStringLiteral("escape"),    QStringLiteral("tag"),
        QStringLiteral("attribute"), QStringLiteral("module"),       QStringLiteral("punctuation"),
        QStringLiteral("regex"),
    };
    return known.contains(tokenName) ? tokenName : QStringLiteral("plain");
}

// Looks up the lower-cased name and falls back to that name itself: "C++" gives "cpp", "JSON"
// gives "json". Only an empty language gives no extension.
std::optional<QString> MarkdownHTMLRenderer::extensionForLanguage(const QString& language)
{
    if (language.isEmpty())
        return std::nullopt;
    static const QHash<QString, QString> aliases = [] {
        QHash<QString, QString> table;
        const auto add = [&table](std::initializer_list<const char*> names, const char* extension) {
            for (const char* name : names)
                table.insert(QString::fromLatin1(name), QString::fromLatin1(extension));
        };
        add({"js", "javascript", "jsx"}, "js");
        add({"ts", "typescript", "tsx"}, "ts");
        add({"py", "python"}, "py");
        add({"rb", "ruby"}, "rb");
        add({"sh", "bash", "shell", "zsh"}, "sh");
        add({"c++", "cpp", "cxx"}, "cpp");
        add({"c#", "csharp", "cs"}, "cs");
        add({"objc", "objective-c"}, "m");
        add({"kt", "kotlin"}, "kt");
        add({"rs", "rust"}, "rs");
        add({"go", "golang"}, "go");
        add({"yml", "yaml"}, "yaml");
        add({"md", "markdown"}, "md");
        return table;
    }();
    const QString lower = language.toLower();
    return aliases.value(lower, lower);
}

QString MarkdownHTMLRenderer::highlightCode(const QString& code, const QString& language,
                                            const MarkdownCodeHighlighter& highlighter)
{
    const std::optional<QString> extension = extensionForLanguage(language);
    if (!extension || !highlighter)
        return markdownEscapeHTML(code);
    QList<MarkdownCodeToken> tokens = highlighter(code, *extension, codeTokenLimit);
    if (tokens.isEmpty())
        return markdownEscapeHTML(code);
    // The loop below needs ascending starts. The sort is stable, so of two tokens starting at the
    // same place the one the highlighter listed first comes first.
    std::stable_sort(tokens.begin(), tokens.end(), [](const MarkdownCodeToken& a, const MarkdownCodeToken& b) {
        return a.range.location < b.range.location;
    });

    QString html;
    html.reserve(code.size() * 2);
    qsizetype cursor = 0;
    for (const MarkdownCodeToken& token : tokens) {
        // Spans must not overlap: with tokens at 0..5 and 3..8, the second starts before the
        // cursor at 5 and is dropped, leaving 5..8 to be written as plain text unless a later
        // token covers it. Ranges reaching past the code are dropped too.
        if (token.range.location < cursor || token.range.length < 0 || token.range.end() > code.size())
            continue;
        if (token.range.location > cursor)
            html += markdownEscapeHTML(code.mid(cursor, token.range.location - cursor));
        html += QStringLiteral("<span class=\"tok-") + tokenClass(token.token) + QStringLiteral("\">")
            + markdownEscapeHTML(code.mid(token.range.location, token.range.length)) + QStringLiteral("</span>");
        cursor = token.range.end();
    }
    if (cursor < code.size())
        html += markdownEscapeHTML(code.mid(cursor));
    return html;
}
