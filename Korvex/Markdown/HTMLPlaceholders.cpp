/*
 * Finds placeholder tokens in finished HTML and swaps them for text the caller chooses by the
 * token's number and by where it stands. The regular expression yields its matches from left to
 * right, and a small state machine follows the same HTML up to each match to tell text, tag and
 * attribute value apart. Replacements are collected first and applied together, so the positions
 * found stay valid while matching goes on.
 */
#include "HTMLPlaceholders.h"

#include "MarkdownEscape.h"
#include "TextReplacements.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// Follows tags and double-quoted attribute values up to a position, only ever
// forward, so the walk over all placeholders is one pass over the HTML.
class TagTracker {
public:
    explicit TagTracker(const QString& html) : m_html(html) {}

    // Reads up to, but not including, the position and keeps its state for the next call, so
    // positions must not decrease from call to call.
    HTMLPlaceholderSite siteAt(qsizetype position)
    {
        // Names are kept as ranges of the HTML, read only for a site in a value.
        for (; m_at < position; ++m_at) {
            const QChar c = m_html.at(m_at);
            if (!m_inTag) {
                if (c == u'<') {
                    m_inTag = true;
                    m_nameStart = m_nameEnd = m_at + 1;
                    m_nameDone = false;
                }
            } else if (m_inValue) {
                if (c == u'"')
                    m_inValue = false;
            } else if (c == u'>') {
                m_inTag = false;
            } else if (c == u'"') {
                m_inValue = true;
                m_valueNameStart = m_nameStart;
                m_valueNameEnd = m_nameEnd;
            } else if (c == u'=' || c == u' ' || c == u'\t' || c == u'\n' || c == u'/') {
                m_nameDone = true;
            } else {
                // The first character after a separator starts a new word. With "<" at 0, then
                // "a", a blank and "href", the range moves from 1..2 to 3..7, and the quote after
                // "=" copies 3..7 as the name of the value.
                if (m_nameDone)
                    m_nameStart = m_at;
                m_nameDone = false;
                m_nameEnd = m_at + 1;
            }
        }
        if (!m_inTag || !m_inValue)
            return {m_inTag, QString()};
        return {true, m_html.sliced(m_valueNameStart, m_valueNameEnd - m_valueNameStart).toLower()};
    }

private:
    const QString& m_html;
    qsizetype m_at = 0;
    bool m_inTag = false;
    bool m_inValue = false;
    bool m_nameDone = false;
    // The last word read in the tag: the tag's name, then each attribute's.
    qsizetype m_nameStart = 0;
    qsizetype m_nameEnd = 0;
    // The attribute whose value is open.
    qsizetype m_valueNameStart = 0;
    qsizetype m_valueNameEnd = 0;
};

} // namespace

QString replaceHTMLPlaceholders(
    const QString& html, const QString& prefix, const QString& suffix,
    const std::function<std::optional<QString>(qsizetype number, const HTMLPlaceholderSite& site)>& replacement)
{
    // At most 18 digits match, so the number fits in 64 bits; digits with a leading zero, such as
    // 07, make no placeholder.
    const QRegularExpression placeholder(QRegularExpression::escape(prefix) + QStringLiteral("(0|[1-9][0-9]{0,17})")
                                         + QRegularExpression::escape(suffix));
    TagTracker tracker(html);
    QList<TextReplacement> replacements;
    for (auto it = placeholder.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const HTMLPlaceholderSite site = tracker.siteAt(match.capturedStart());
        if (std::optional<QString> value = replacement(match.captured(1).toLongLong(), site))
            replacements.append({{match.capturedStart(), match.capturedLength()}, std::move(*value)});
    }
    return applyTextReplacements(html, replacements);
}

QString escapeForAttribute(const QString& text, const QString& attribute)
{
    if (attribute != QLatin1String("href") && attribute != QLatin1String("src"))
        return markdownEscapeHTML(text);
    // The percent sign is kept, so an address that already holds %20 is not encoded a second time.
    static constexpr char kept[] = "-_.+!*(),%#@?=;:/$~";
    QString out;
    for (const char byte : text.toUtf8()) {
        // Encoding goes byte by byte over the UTF-8 form: "é" is C3 A9 and becomes %C3%A9.
        // Unsigned, because a negative value would not give two hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '&')
            out += u"&amp;";
        else if (c == '\'')
            out += u"&#x27;";
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                 || (c != 0 && std::strchr(kept, c)))
            out += QChar(c);
        else
            out += u'%' + QString::number(c, 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}
