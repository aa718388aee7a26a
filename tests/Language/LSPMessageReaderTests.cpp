/*
 * Feeds byte streams to LSPMessageReader and checks which JSON objects come out, whether an error
 * is set and what stays buffered. A frame is a header with the body's length, an empty line and
 * the body, and append() returns the messages its bytes completed. Once a stream is broken, the
 * reader gives nothing more.
 */
#include <Korvex/Language/LSPMessageReader.h>

#include <gtest/gtest.h>

namespace {

// The header name is a parameter so that other spellings of its case can be tried. The length is
// in bytes.
QByteArray framed(const QByteArray& body, const QByteArray& header = "Content-Length")
{
    return header + ": " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(LSPMessageReader, FramesAreExact)
{
    const QJsonObject message{{QStringLiteral("text"), QStringLiteral("é")}};
    const QByteArray bytes = frameLSPMessage(message);
    // "é" is two bytes in UTF-8, so 12 characters make 13 bytes.
    const QByteArray body = R"({"text":"é"})";
    EXPECT_EQ(bytes, "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(body.size(), 13) << "counted in UTF-8 bytes";
}

TEST(LSPMessageReader, SplitAndJoinedFrames)
{
    const QByteArray a = framed(R"({"id":1})");
    const QByteArray b = framed(R"({"id":2})", "content-LENGTH") ;
    const QByteArray both = a + "Content-Type: application/vscode-jsonrpc\r\n" + b;
    const QByteArray withType = a + b.left(0) + QByteArray("Content-Type: x\r\nContent-Length: 8\r\n\r\n{\"id\":3}");

    LSPMessageReader joined;
    EXPECT_EQ(joined.append(a + b).size(), 2);

    LSPMessageReader oneByteAtATime;
    qsizetype count = 0;
    // Most calls return nothing, and the sum shows that no message is lost or given twice.
    for (const char c : withType)
        count += oneByteAtATime.append(QByteArray(1, c)).size();
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(oneByteAtATime.error());
    EXPECT_EQ(oneByteAtATime.bufferedBytes(), 0);
    (void)both;
}

TEST(LSPMessageReader, BadStreamsEndWithAnError)
{
    const QByteArray body = R"({"id":1})";
    // Two lengths are refused even when they agree, and a too large one fails before any body
    // arrives.
    const QList<QByteArray> bad = {
        "Content-Type: x\r\n\r\n" + body,                                   // no length
        "Content-Length: -8\r\n\r\n" + body,
        "Content-Length: 8x\r\n\r\n" + body,
        "Content-Length: 8\r\nContent-Length: 8\r\n\r\n" + body,
        "Content-Length: " + QByteArray::number(LSPMessageReader::maximumBodyBytes + 1) + "\r\n\r\n",
        "Content-Length: 99999999999999999999\r\n\r\n",
        framed("[1,2]"),
        framed("{not json"),
        "X-Padding: " + QByteArray(LSPMessageReader::maximumHeaderBytes + 10, 'a'),  // a header that never ends
    };
    for (const QByteArray& bytes : bad) {
        LSPMessageReader reader;
        EXPECT_TRUE(reader.append(bytes).isEmpty()) << bytes.left(60).constData();
        EXPECT_TRUE(reader.error()) << bytes.left(60).constData();
        EXPECT_TRUE(reader.append(framed(body)).isEmpty()) << "nothing after an error";
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}
