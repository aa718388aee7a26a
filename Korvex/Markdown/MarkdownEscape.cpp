/*
 * Builds the escaped copy in one pass over the input, so an ampersand written by one escape is
 * never escaped again.
 */
#include "MarkdownEscape.h"

QString markdownEscapeHTML(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
