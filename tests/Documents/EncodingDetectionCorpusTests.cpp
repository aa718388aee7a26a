#include "DocumentsTestSupport.h"

#include <Korvex/Documents/TextEncoding.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class EncodingDetectionCorpusTest : public DocumentsTest {};

// The labelled corpus of small real-looking files (see generate.py beside it):
// each must be detected as the encoding it was written in, or, outside the menu
// list, as an "Auto-detected" encoding that reads it back as written.
TEST_F(EncodingDetectionCorpusTest, EveryFileReadsBackAsWritten)
{
    const QJsonArray manifest
        = QJsonDocument::fromJson(fixture(QStringLiteral("detection/manifest.json"))).array();
    ASSERT_GE(manifest.size(), 50);
    int right = 0;
    for (const QJsonValue& entry : manifest) {
        const QJsonObject item = entry.toObject();
        const QString file = item.value(QStringLiteral("file")).toString();
        SCOPED_TRACE(qPrintable(file));
        const QByteArray data = fixture(QStringLiteral("detection/") + file);
        const auto detection = TextEncoding::detectAndDecode(data);
        const bool sameEncoding = detection.encoding.name == item.value(QStringLiteral("encoding")).toString();
        const bool sameText = detection.text == item.value(QStringLiteral("text")).toString();
        EXPECT_TRUE(sameEncoding) << qPrintable(detection.encoding.name);
        EXPECT_TRUE(sameText);
        right += sameEncoding && sameText;
        if (qEnvironmentVariableIsSet("KORVEX_DETECTION_REPORT"))
            std::printf("%s\t%s\t%s\n", qPrintable(file), qPrintable(detection.encoding.name),
                        sameEncoding && sameText ? "right" : "WRONG");
    }
    std::printf("detection corpus: %d of %lld right\n", right, qlonglong(manifest.size()));
}

} // namespace
