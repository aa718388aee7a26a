#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Splits the bytes a language server writes into messages: a header block ended
// by CR LF CR LF holding exactly one "Content-Length" (any letter case, digits
// only), then that many bytes of JSON object. Anything else is an error that
// ends the stream: a header block over 8 KiB, a missing, repeated, signed,
// non-numeric or oversized (over 64 MiB) length, or a body that is not a JSON
// object. The buffer never holds more than one header block and one body.
class LSPMessageReader {
public:
    static constexpr qsizetype maximumHeaderBytes = 8 * 1024;
    static constexpr qsizetype maximumBodyBytes = 64 * 1024 * 1024;

    // Takes the next bytes and returns the messages they complete, in order.
    // After an error, returns nothing more and error() says what went wrong.
    QList<QJsonObject> append(const QByteArray& bytes);
    // The same framing without parsing: the bodies the bytes complete, in order,
    // for a caller that parses large ones elsewhere (with parseBody). A framing
    // error ends the stream as above; a body is not checked here.
    QList<QByteArray> appendBodies(const QByteArray& bytes);
    // The body as a message; nothing when it is not a JSON object. Any thread.
    static std::optional<QJsonObject> parseBody(const QByteArray& body);
    static QString notAnObjectError();
    const std::optional<QString>& error() const { return m_error; }
    qsizetype bufferedBytes() const { return m_buffer.size(); }

private:
    bool fail(const QString& error);

    QByteArray m_buffer;
    std::optional<qsizetype> m_bodyLength;  // known once the header block is read
    std::optional<QString> m_error;
};

// One message as it is written: the header with the body's UTF-8 byte count,
// then the compact JSON body.
QByteArray frameLSPMessage(const QJsonObject& message);
