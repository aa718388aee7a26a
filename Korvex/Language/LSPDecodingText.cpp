#include "LSPDecodingText.h"

#include "LanguageServerClient.h"
#include "LineStarts.h"

qint64 LSPDecodingText::length() const
{
    return m_rope ? m_rope->length() : m_text->size();
}

qint64 LSPDecodingText::lineCount() const
{
    return m_rope ? m_rope->lineBreakCount() + 1 : stringLineStarts().size();
}

qint64 LSPDecodingText::lineStart(qint64 line) const
{
    return m_rope ? m_rope->offsetAfterLineBreak(line) : stringLineStarts()[line];
}

const QList<qsizetype>& LSPDecodingText::stringLineStarts() const
{
    if (!m_lineStarts)
        m_lineStarts = ::lineStarts(*m_text);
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
    if (!lineExists(start->line) || !lineExists(end->line))
        return std::nullopt;
    const qint64 length = this->length();
    // A sum past what 64 bits hold lies beyond the text's end.
    const auto place = [&](const LSPPosition& position) {
        qint64 sum = 0;
        if (__builtin_add_overflow(lineStart(position.line), position.character, &sum))
            return position.character < 0 ? qint64(0) : length;
        return sum;
    };
    const qint64 startOffset = std::clamp<qint64>(place(*start), 0, length);
    const qint64 endOffset = std::clamp<qint64>(place(*end), startOffset, length);
    return Platform::TextRange::fromBounds(startOffset, endOffset);
}

std::optional<qsizetype> LSPDecodingText::offset(const LSPPosition& position) const
{
    if (position.line < 0 || position.line >= lineCount() || position.character < 0)
        return std::nullopt;
    qint64 sum = 0;
    if (__builtin_add_overflow(lineStart(position.line), position.character, &sum) || sum > length())
        return std::nullopt;
    return static_cast<qsizetype>(sum);
}

LSPLocation LSPDecodingText::location(const QUrl& url, const QJsonValue& span, const QUrl& documentURL) const
{
    LSPLocation location;
    location.url = url;
    if (url == documentURL)
        location.range = range(span).value_or(Platform::TextRange{0, 0});
    const QJsonObject spanObject = span.toObject();
    location.start = LanguageServerClient::decodePosition(spanObject.value(u"start")).value_or(LSPPosition{});
    location.end = LanguageServerClient::decodePosition(spanObject.value(u"end"));
    return location;
}
