/*
 * Frames outgoing JSON messages and cuts an incoming byte stream back into message bodies. Bytes
 * collect in a buffer until a whole header and then a whole body are there, so a message may
 * arrive in any number of chunks. The first error is final: it clears the buffer, and later calls
 * return nothing.
 */
#include "LSPMessageReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");

} // namespace

QByteArray frameLSPMessage(const QJsonObject& message)
{
    // The header counts bytes, so the size is taken from the encoded body and not from characters.
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return QByteArrayLiteral("Content-Length: ") + QByteArray::number(body.size()) + headerEnd + body;
}

bool LSPMessageReader::fail(const QString& error)
{
    m_error = error;
    m_buffer.clear();
    m_bodyLength.reset();
    return false;
}

QList<QJsonObject> LSPMessageReader::append(const QByteArray& bytes)
{
    QList<QJsonObject> messages;
    for (const QByteArray& body : appendBodies(bytes)) {
        std::optional<QJsonObject> message = parseBody(body);
        if (!message) {
            // Messages decoded before the bad one are still returned; those after it in the same
            // chunk are dropped.
            fail(notAnObjectError());
            break;
        }
        messages.append(std::move(*message));
    }
    return messages;
}

QString LSPMessageReader::notAnObjectError()
{
    return QStringLiteral("message body is not a JSON object");
}

std::optional<QJsonObject> LSPMessageReader::parseBody(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QList<QByteArray> LSPMessageReader::appendBodies(const QByteArray& bytes)
{
    QList<QByteArray> messages;
    if (m_error)
        return messages;
    m_buffer.append(bytes);
    // Each round takes one message. From "Content-Length: 2\r\n\r\n{}Con" it finds the header end
    // at 17, removes 21 bytes, takes "{}" and leaves "Con" for the next call.
    for (;;) {
        if (!m_bodyLength) {
            const qsizetype end = m_buffer.indexOf(headerEnd);
            if (end < 0) {
                // An unfinished header may wait for more bytes, but only up to the limit, so a
                // stream without a header end cannot grow the buffer forever.
                if (m_buffer.size() > maximumHeaderBytes)
                    fail(QStringLiteral("message header longer than %1 bytes").arg(maximumHeaderBytes));
                return messages;
            }
            // Catches an overlong header that arrived together with its end.
            if (end > maximumHeaderBytes) {
                fail(QStringLiteral("message header longer than %1 bytes").arg(maximumHeaderBytes));
                return messages;
            }
            std::optional<qsizetype> length;
            for (const QByteArray& line : m_buffer.left(end).split('\n')) {
                const QByteArray field = line.endsWith('\r') ? line.chopped(1) : line;
                const qsizetype colon = field.indexOf(':');
                // Field names match in any letter case, and other fields are skipped.
                if (colon < 0 || field.left(colon).trimmed().toLower() != "content-length")
                    continue;
                const QByteArray digits = field.mid(colon + 1).trimmed();
                const bool allDigits = !digits.isEmpty()
                                       && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
                // A repeated field, a sign or an empty value is an error. Twelve digits at most
                // fit in 64 bits, so the conversion below cannot overflow.
                if (length || !allDigits || digits.size() > 12) {
                    fail(QStringLiteral("bad Content-Length header"));
                    return messages;
                }
                length = digits.toLongLong();
            }
            if (!length) {
                fail(QStringLiteral("message without Content-Length"));
                return messages;
            }
            // Refused before the body is waited for, so an oversized one is never collected.
            if (*length > maximumBodyBytes) {
                fail(QStringLiteral("message body of %1 bytes is over the limit").arg(*length));
                return messages;
            }
            // Kept between calls: with the header removed, the next call goes straight on to the
            // body.
            m_bodyLength = *length;
            m_buffer.remove(0, end + headerEnd.size());
        }
        if (m_buffer.size() < *m_bodyLength)
            return messages;
        messages.append(m_buffer.left(*m_bodyLength));
        m_buffer.remove(0, *m_bodyLength);
        m_bodyLength.reset();
    }
}
