/*
 * Turns line and character positions into offsets in a text held as a string view or a rope,
 * neither of them owned. The public methods check that a line exists before they call place, which
 * relies on that and bounds the character by the line. The line helpers choose between the rope's
 * index and a list of line starts made on first use.
 */
#include "LSPDecodingText.h"

#include "LanguageServerClient.h"
#include "LineStarts.h"

qint64 LSPDecodingText::length() const
{
    return m_rope ? m_rope->length() : m_text.size();
}

qint64 LSPDecodingText::lineCount() const
{
    return m_rope ? m_rope->lineBreakCount() + 1 : stringLineStarts().size();
}

qint64 LSPDecodingText::lineStart(qint64 line) const
{
    return m_rope ? m_rope->offsetAfterLineBreak(line) : stringLineStarts()[line];
}

qint64 LSPDecodingText::lineEnd(qint64 line) const
{
    // The last line has no break after it, so it ends with the text.
    if (line + 1 >= lineCount())
        return length();
    const qint64 lineFeed = lineStart(line + 1) - 1;
    const auto at = [this](qint64 offset) { return m_rope ? m_rope->at(offset) : m_text.at(offset); };
    return lineFeed > lineStart(line) && at(lineFeed - 1) == u'\r' ? lineFeed - 1 : lineFeed;
}

qint64 LSPDecodingText::place(const LSPPosition& position) const
{
    const qint64 start = lineStart(position.line);
    // On a line covering offsets 4 to 6, character 9 gives 6.
    return start + std::clamp<qint64>(position.character, 0, lineEnd(position.line) - start);
}

const QList<qsizetype>& LSPDecodingText::stringLineStarts() const
{
    if (!m_lineStarts)
        m_lineStarts = ::lineStarts(m_text);
    return *m_lineStarts;
}

std::optional<Platform::TextRange> LSPDecodingText::range(const QJsonValue& value) const
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto start = LanguageServerClient::decodePosition(object.value(u"start"));
    const auto end = LanguageServerClient::decodePosition(object.value(u"end"));
    if (!start || !end || !object.value(u"start").isObject() || !object.value(u"end").isObject())
        return std::nullopt;
    const qint64 lines = lineCount();
    const auto lineExists = [&](qint64 line) { return line >= 0 && line < lines; };
    // Checked before place, which looks the line up without a test of its own.
    if (!lineExists(start->line) || !lineExists(end->line))
        return std::nullopt;
    const qint64 length = this->length();
    const qint64 startOffset = std::clamp<qint64>(place(*start), 0, length);
    // Using the start as lower bound turns a reversed range, such as 10 to 7, into an empty one at
    // 10.
    const qint64 endOffset = std::clamp<qint64>(place(*end), startOffset, length);
    return Platform::TextRange::fromBounds(startOffset, endOffset);
}

std::optional<qsizetype> LSPDecodingText::offset(const LSPPosition& position) const
{
    if (position.line < 0 || position.line >= lineCount() || position.character < 0)
        return std::nullopt;
    return static_cast<qsizetype>(place(position));
}

LSPLocation LSPDecodingText::location(const QUrl& url, const QJsonValue& span, const QUrl& documentURL) const
{
    LSPLocation location;
    location.url = url;
    // A span that cannot be placed in the document becomes an empty range at 0; the positions
    // below are decoded for any URL.
    if (url == documentURL)
        location.range = range(span).value_or(Platform::TextRange{0, 0});
    const QJsonObject spanObject = span.toObject();
    location.start = LanguageServerClient::decodePosition(spanObject.value(u"start")).value_or(LSPPosition{});
    location.end = LanguageServerClient::decodePosition(spanObject.value(u"end"));
    return location;
}
