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

    HTMLPlaceholderSite siteAt(qsizetype position)
    {
        for (; m_at < position; ++m_at) {
            const QChar c = m_html.at(m_at);
            if (!m_inTag) {
                if (c == u'<') {
                    m_inTag = true;
                    m_name.clear();
                    m_nameDone = false;
                }
            } else if (m_inValue) {
                if (c == u'"')
                    m_inValue = false;
            } else if (c == u'>') {
                m_inTag = false;
            } else if (c == u'"') {
                m_inValue = true;
                m_valueName = m_name;
            } else if (c == u'=' || c == u' ' || c == u'\t' || c == u'\n' || c == u'/') {
                m_nameDone = true;
            } else {
                if (m_nameDone)
                    m_name.clear();
                m_nameDone = false;
                m_name += c.toLower();
            }
        }
        return {m_inTag, m_inTag && m_inValue ? m_valueName : QString()};
    }

private:
    const QString& m_html;
    qsizetype m_at = 0;
    bool m_inTag = false;
    bool m_inValue = false;
    bool m_nameDone = false;
    QString m_name;      // the last word read in the tag: the tag's name, then each attribute's
    QString m_valueName; // the attribute whose value is open
};

} // namespace

QString replaceHTMLPlaceholders(
    const QString& html, const QString& prefix, const QString& suffix,
    const std::function<std::optional<QString>(qsizetype number, const HTMLPlaceholderSite& site)>& replacement)
{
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
    static constexpr char kept[] = "-_.+!*(),%#@?=;:/$~";
    QString out;
    for (const char byte : text.toUtf8()) {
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
