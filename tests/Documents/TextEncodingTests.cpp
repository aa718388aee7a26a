#include "DocumentsTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/EncodingConverter.h>
#include <Korvex/Documents/TextEncoding.h>

#include <QJsonDocument>

namespace {

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    return QByteArray(reinterpret_cast<const char*>(std::data(list)), qsizetype(list.size()));
}

QString fixtureText(const char* name)
{
    return QString::fromUtf8(DocumentsTest::fixture(QStringLiteral("encodings/") + QLatin1String(name)));
}

// A multi-line text each encoding can hold, so a round trip exercises real characters.
QString sampleFor(const TextEncoding& encoding)
{
    if (encoding == TextEncoding::big5())
        return fixtureText("zh-Hant.utf8.txt");
    if (encoding == TextEncoding::gb18030())
        return fixtureText("zh-Hans.utf8.txt");
    if (encoding == TextEncoding::shiftJIS() || encoding == TextEncoding::eucJP()
        || encoding == TextEncoding::iso2022JP())
        return fixtureText("ja.utf8.txt");
    if (encoding == TextEncoding::korean())
        return fixtureText("ko.utf8.txt");
    if (encoding == TextEncoding::windows1252())
        return fixtureText("fr.utf8.txt");
    // Unicode: every script above plus a character outside the BMP and a U+FEFF
    // at the start, which must survive as text after the mark.
    return QStringLiteral("\uFEFF") + fixtureText("zh-Hant.utf8.txt") + fixtureText("ja.utf8.txt")
        + fixtureText("fr.utf8.txt") + QStringLiteral("emoji 😀 end\n");
}

class TextEncodingTest : public DocumentsTest {};

TEST_F(TextEncodingTest, EveryOfferedEncodingRoundTripsWithEveryLineEnding)
{
    for (const TextEncoding& encoding : TextEncoding::all()) {
        for (const LineEnding ending : allLineEndings) {
            SCOPED_TRACE(qPrintable(encoding.menuTitle() + u' ' + rawValue(ending)));
            QString sample = sampleFor(encoding);
            if (encoding.bom == std::nullopt && sample.startsWith(QChar(0xFEFF)))
                sample.remove(0, 1);

            Document original;
            original.setContent(sample);
            original.encoding = encoding;
            original.lineEnding = ending;
            ASSERT_TRUE(original.write(url(QStringLiteral("round.txt"))));

            const QByteArray onDisk = readFile(QStringLiteral("round.txt"));
            EXPECT_EQ(encoding.bom.has_value(), encoding.bom && onDisk.startsWith(*encoding.bom));
            const auto decoded = encoding.decode(onDisk);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(*decoded, applyingLineEnding(sample, ending));

            auto reread = Document::contentsOf(url(QStringLiteral("round.txt")));
            ASSERT_TRUE(reread) << qPrintable(reread.error().description);
            EXPECT_EQ((*reread)->encoding, encoding) << qPrintable((*reread)->encoding.name);
            EXPECT_EQ((*reread)->lineEnding, sample.contains(u'\n') ? ending : LineEnding::lf);
            EXPECT_EQ((*reread)->content(), sample);
        }
    }
}

TEST_F(TextEncodingTest, DetectsRealMultiLineSamples)
{
    struct Case {
        const char* file;
        const TextEncoding& expected;
        const char* original;
    };
    const Case cases[] = {
        {"big5.txt", TextEncoding::big5(), "zh-Hant.utf8.txt"},
        {"gb18030.txt", TextEncoding::gb18030(), "zh-Hans.utf8.txt"},
        {"shift_jis.txt", TextEncoding::shiftJIS(), "ja.utf8.txt"},
        {"euc-jp.txt", TextEncoding::eucJP(), "ja.utf8.txt"},
        {"iso-2022-jp.txt", TextEncoding::iso2022JP(), "ja.utf8.txt"},
        {"euc-kr.txt", TextEncoding::korean(), "ko.utf8.txt"},
        {"windows-1252.txt", TextEncoding::windows1252(), "fr.utf8.txt"},
        {"fr.utf8.txt", TextEncoding::utf8(), "fr.utf8.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray data = fixture(QStringLiteral("encodings/") + QLatin1String(c.file));
        const TextEncoding detected = TextEncoding::detect(data);
        EXPECT_EQ(detected, c.expected) << qPrintable(detected.name);
        EXPECT_EQ(detected.decode(data), fixtureText(c.original));
    }
}

TEST_F(TextEncodingTest, MarksDecideBeforeAnyGuess)
{
    struct Case {
        const char* label;
        QByteArray data;
        const TextEncoding& expected;
        QString text;
    };
    const Case cases[] = {
        {"utf-8 mark", bytes({0xEF, 0xBB, 0xBF}) + "abc", TextEncoding::utf8WithBOM(), QStringLiteral("abc")},
        {"utf-32 little-endian mark", bytes({0xFF, 0xFE, 0, 0, 'h', 0, 0, 0, 'i', 0, 0, 0}), TextEncoding::utf32LE(),
         QStringLiteral("hi")},
        {"utf-32 big-endian mark", bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'h'}), TextEncoding::utf32(), QStringLiteral("h")},
        {"utf-16 little-endian mark alone", bytes({0xFF, 0xFE}), TextEncoding::utf16LE(), QString()},
        {"utf-16 big-endian mark", bytes({0xFE, 0xFF, 0, 'o', 0, 'k'}), TextEncoding::utf16(), QStringLiteral("ok")},
        {"plain ascii", QByteArray("plain text\n"), TextEncoding::utf8(), QStringLiteral("plain text\n")},
        {"empty", QByteArray(), TextEncoding::utf8(), QString()},
        // Escape sequences that are not ISO-2022 keep plain ASCII as UTF-8.
        {"terminal colours", QByteArray("\x1B[31mred\x1B[0m\n"), TextEncoding::utf8(),
         QStringLiteral("\x1B[31mred\x1B[0m\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TextEncoding detected = TextEncoding::detect(c.data);
        EXPECT_EQ(detected, c.expected) << qPrintable(detected.menuTitle());
        const auto text = detected.decode(c.data);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
    }
}

TEST_F(TextEncodingTest, GuessOutsideTheMenuIsAutoDetected)
{
    const QString russian = QStringLiteral(
        "Сегодня утром шёл сильный дождь, и прохожие спешили по улице под зонтами.\n"
        "В кафе мы обсуждали, какие возможности добавить в следующую версию редактора.\n"
        "Старые документы часто сохранены в разных кодировках, поэтому сначала нужно их распознавать.\n");
    const QByteArray data = *EncodingConverter::encode("windows-1251", russian);
    const TextEncoding detected = TextEncoding::detect(data);
    EXPECT_EQ(detected.name, QStringLiteral("Auto-detected"));
    EXPECT_EQ(detected.menuTitle(), QStringLiteral("Auto-detected"));
    EXPECT_EQ(detected.shownName(), QStringLiteral("windows-1251"));  // the status bar names it
    EXPECT_FALSE(detected.bom);
    EXPECT_EQ(detected.decode(data), russian);
    // Its numbers are stable, so the session can store it and read it back equal.
    EXPECT_EQ(TextEncoding::fromJson(detected.toJson()), detected);
}

TEST_F(TextEncodingTest, Utf16WithoutAMarkIsNotTakenForUtf8)
{
    // ASCII in UTF-16 is valid UTF-8 too, NULs and all; the guess tells them apart.
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog.\nSecond line of plain text.\n");
    QByteArray littleEndian;
    QByteArray bigEndian;
    for (const QChar c : text) {
        littleEndian.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // Neither order gains a mark it did not have.
    for (const auto& [data, order] : {std::pair{littleEndian, "UTF-16LE"}, std::pair{bigEndian, "UTF-16BE"}}) {
        const TextEncoding detected = TextEncoding::detect(data);
        EXPECT_EQ(detected.shownName(), QLatin1String(order));
        EXPECT_EQ(detected.menuTitle(), detected.name);
        EXPECT_FALSE(detected.bom);
        EXPECT_EQ(detected.decode(data), text);
        EXPECT_EQ(detected.encode(text), data);
    }
    EXPECT_EQ(TextEncoding::utf16LE().shownName(), QStringLiteral("UTF-16LE"));
}

// The bytes of `text` in UTF-16 (2) or UTF-32 (4) of one order, without a mark.
QByteArray unicodeBytes(const QString& text, int width, bool bigEndian)
{
    QByteArray data;
    const auto put = [&](char32_t unit) {
        for (int i = 0; i < width; ++i)
            data.append(char((unit >> (8 * (bigEndian ? width - 1 - i : i))) & 0xFF));
    };
    if (width == 2) {
        for (const QChar unit : text)
            put(unit.unicode());
    } else {
        for (const char32_t scalar : text.toUcs4())
            put(scalar);
    }
    return data;
}

TEST_F(TextEncodingTest, Utf32WithoutAMarkIsNotTakenForUtf16)
{
    // ASCII in UTF-32 holds NULs at odd offsets as UTF-16 does, and reads as
    // UTF-16 with a NUL after every character. Its neighbours must keep their own reading.
    const QString ascii = QStringLiteral("The quick brown fox jumps over the lazy dog.\nSecond line.\n");
    const QString mixed = QStringLiteral("naïve café\n一二三 中文 😀\n\tend\n");
    // Every other UTF-16 character is a line feed: its units pair up into valid
    // (if unassigned) UTF-32 scalars, none of them in the first plane.
    const QString shortLines = QStringLiteral("a\nb\nc\nd\ne\nf\n");
    const QString han = QStringLiteral("一二三四五六七八九十\n");  // U+4E00: a zero low byte
    struct Case {
        const char* label;
        QString text;
        int width;  // 1: UTF-8
        bool bigEndian;
        const char* shown;
    };
    const Case cases[] = {
        {"utf-32le ascii", ascii, 4, false, "UTF-32LE"},
        {"utf-32be ascii", ascii, 4, true, "UTF-32BE"},
        {"utf-32le latin, han and emoji", mixed, 4, false, "UTF-32LE"},
        {"utf-32be latin, han and emoji", mixed, 4, true, "UTF-32BE"},
        {"utf-32le han only", han, 4, false, "UTF-32LE"},
        {"utf-32be one character", QStringLiteral("x"), 4, true, "UTF-32BE"},
        {"utf-16le ascii", ascii, 2, false, "UTF-16LE"},
        {"utf-16be ascii", ascii, 2, true, "UTF-16BE"},
        {"utf-16le one-letter lines", shortLines, 2, false, "UTF-16LE"},
        {"utf-8", mixed, 1, false, "UTF-8"},
    };
    const QString added = QStringLiteral("añadido 追加 😀\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bytesOf = [&](const QString& text) {
            return c.width == 1 ? text.toUtf8() : unicodeBytes(text, c.width, c.bigEndian);
        };
        const QByteArray data = bytesOf(c.text);
        const TextEncoding detected = TextEncoding::detect(data);
        EXPECT_EQ(detected.shownName(), QLatin1String(c.shown));
        EXPECT_FALSE(detected.bom);  // no mark was read, none is written
        EXPECT_EQ(detected.decode(data), c.text);
        // An edited text is written in the encoding it was read with, every line alike.
        EXPECT_EQ(detected.encode(c.text + added), bytesOf(c.text + added));
    }
}

TEST_F(TextEncodingTest, Big5PrivateUseByteDoesNotWinTheFallback)
{
    // 0xA4 0xA4 is a Big5 character, but the trailing 0xFF is no Big5 byte at all.
    const QByteArray data = bytes({0xA4, 0xA4, 0xFF});
    EXPECT_FALSE(TextEncoding::big5().decode(data));
    EXPECT_FALSE(TextEncoding::big5().decode(bytes({'a', 0x80})));
    EXPECT_NE(TextEncoding::detect(data), TextEncoding::big5());
}

TEST_F(TextEncodingTest, Windows1252PunctuationIsNotTakenForEucControls)
{
    // Too short for a confident guess; every fallback before Windows-1252 must
    // refuse the quote and dash bytes rather than read them as C1 controls.
    const QByteArray data("\x93Hello\x94 \x96 world\n");
    const TextEncoding detected = TextEncoding::detect(data);
    EXPECT_EQ(detected, TextEncoding::windows1252()) << qPrintable(detected.name);
    EXPECT_EQ(detected.decode(data), QStringLiteral("“Hello” – world\n"));
}

TEST_F(TextEncodingTest, ControlCharactersStayThemselvesInEveryEncoding)
{
    // Some converter tables swap SUB, FS and DEL; the bytes would survive, but the
    // text would not once it is saved in another encoding.
    const QString text = QStringLiteral("a\x1A b\x1C c\x7F d\x1B[0m\n");
    for (const TextEncoding& encoding : TextEncoding::all()) {
        if (encoding == TextEncoding::iso2022JP())
            continue;  // ESC belongs to its own escape sequences
        SCOPED_TRACE(qPrintable(encoding.menuTitle()));
        const auto encoded = encoding.encode(text);
        ASSERT_TRUE(encoded);
        if (!encoding.name.startsWith(u"UTF-16") && !encoding.name.startsWith(u"UTF-32")) {
            EXPECT_EQ(*encoded, text.toLatin1());
        }
        EXPECT_EQ(encoding.decode(*encoded), text);
    }
    const QByteArray controls("a\x1A b\x1C c\x7F\n");
    EXPECT_EQ(TextEncoding::iso2022JP().decode(controls), QString::fromLatin1(controls));
    EXPECT_EQ(TextEncoding::iso2022JP().encode(QString::fromLatin1(controls)), controls);
}

TEST_F(TextEncodingTest, DecodingNeverSubstitutes)
{
    struct Case {
        const char* label;
        const TextEncoding& encoding;
        QByteArray data;
    };
    const Case cases[] = {
        {"utf-8 overlong", TextEncoding::utf8(), bytes({0xC0, 0xAF})},
        {"utf-8 surrogate", TextEncoding::utf8(), bytes({0xED, 0xA0, 0x80})},
        {"utf-8 cut off", TextEncoding::utf8(), bytes({'a', 0xE4, 0xB8})},
        {"utf-8 after its mark", TextEncoding::utf8WithBOM(), bytes({0xEF, 0xBB, 0xBF, 0xFF})},
        {"utf-16 odd length", TextEncoding::utf16(), bytes({0xFE, 0xFF, 0x00, 0x41, 0x00})},
        {"utf-16le lone surrogate", TextEncoding::utf16LE(), bytes({0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00})},
        {"utf-32 out of range", TextEncoding::utf32(), bytes({0, 0, 0xFE, 0xFF, 0x00, 0x11, 0x00, 0x00})},
        {"gb18030 bad trail", TextEncoding::gb18030(), bytes({0x81, 0x20})},
        {"shift_jis bad trail", TextEncoding::shiftJIS(), bytes({0x88, 0x20})},
        {"euc-jp bad trail", TextEncoding::eucJP(), bytes({0xA4, 0x20})},
        {"iso-2022-jp eight-bit byte", TextEncoding::iso2022JP(), bytes({'a', 0xA4})},
        {"euc-kr bad trail", TextEncoding::korean(), bytes({0xB0, 0x20})},
        // C1 bytes are no EUC text; ICU would pass them through as controls.
        {"euc-jp C1 byte", TextEncoding::eucJP(), bytes({'a', 0x93, 'b'})},
        {"euc-kr C1 byte", TextEncoding::korean(), bytes({'a', 0x85, 'b'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(c.encoding.decode(c.data));
    }
}

TEST_F(TextEncodingTest, EncodingNeverLosesACharacter)
{
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    struct Case {
        const char* label;
        const TextEncoding& encoding;
        QString text;
    };
    const Case cases[] = {
        {"han in windows-1252", TextEncoding::windows1252(), QStringLiteral("中文")},
        {"hangul in big5", TextEncoding::big5(), QStringLiteral("한국어")},
        {"half-width kana in iso-2022-jp", TextEncoding::iso2022JP(), QStringLiteral("ｱｲｳ")},
        {"emoji in shift_jis", TextEncoding::shiftJIS(), QStringLiteral("😀")},
        {"lone surrogate in utf-8", TextEncoding::utf8(), loneSurrogate},
        {"lone surrogate in utf-16", TextEncoding::utf16(), loneSurrogate},
        {"lone surrogate in utf-32", TextEncoding::utf32(), loneSurrogate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(c.encoding.encode(c.text));
    }
}

TEST_F(TextEncodingTest, MenuTitlesAndTheMenuList)
{
    EXPECT_EQ(TextEncoding::utf16LE().menuTitle(), QStringLiteral("UTF-16LE (with BOM)"));
    EXPECT_EQ(TextEncoding::utf8WithBOM().menuTitle(), QStringLiteral("UTF-8 (with BOM)"));
    EXPECT_EQ(TextEncoding::big5().menuTitle(), QStringLiteral("Big5"));
    EXPECT_EQ(TextEncoding::utf32().shownName(), QStringLiteral("UTF-32BE"));
    EXPECT_EQ(TextEncoding::utf32LE().shownName(), QStringLiteral("UTF-32LE"));
    EXPECT_EQ(TextEncoding::utf16().shownName(), QStringLiteral("UTF-16BE"));
    QStringList titles;
    for (const TextEncoding& encoding : TextEncoding::all())
        titles.append(encoding.menuTitle());
    // The Unicode entries say which byte order they write.
    EXPECT_EQ(titles, (QStringList{"UTF-8", "UTF-8 (with BOM)", "UTF-16BE (with BOM)", "UTF-16LE (with BOM)",
                                   "UTF-32BE (with BOM)", "Big5", "GB18030", "Shift_JIS", "EUC-JP", "ISO-2022-JP",
                                   "Windows-1252", "EUC-KR"}));
}

TEST_F(TextEncodingTest, EqualityHashingAndJson)
{
    EXPECT_NE(TextEncoding::utf8(), TextEncoding::utf8WithBOM());
    EXPECT_NE(qHash(TextEncoding::utf8()), qHash(TextEncoding::utf8WithBOM()));

    const QJsonObject withMark = TextEncoding::utf8WithBOM().toJson();
    EXPECT_EQ(withMark.value("bom").toString(), QStringLiteral("77u/"));
    EXPECT_FALSE(TextEncoding::utf8().toJson().contains("bom"));
    EXPECT_EQ(TextEncoding::big5().toJson().value("nsEncoding").toInteger(), 0x80000A03);

    const auto plain = TextEncoding::fromJson(
        QJsonDocument::fromJson(R"({"name":"UTF-8","cfEncoding":134217984,"nsEncoding":4})").object());
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, TextEncoding::utf8());
    for (const TextEncoding& encoding : TextEncoding::all())
        EXPECT_EQ(TextEncoding::fromJson(encoding.toJson()), encoding) << qPrintable(encoding.menuTitle());

    // A stored value matching nothing predefined is kept as it is.
    const auto custom = TextEncoding::fromJson(
        QJsonDocument::fromJson(R"({"name":"Mine","cfEncoding":7,"nsEncoding":99,"bom":"AQI="})").object());
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->name, QStringLiteral("Mine"));
    EXPECT_EQ(custom->bom, QByteArray("\x01\x02"));
    EXPECT_FALSE(custom->decode("abc"));

    for (const char* bad : {R"({"cfEncoding":1,"nsEncoding":1})", R"({"name":"x","nsEncoding":1})",
                            R"({"name":"x","cfEncoding":1})", R"({"name":"x","cfEncoding":-1,"nsEncoding":1})",
                            R"({"name":"x","cfEncoding":4294967296,"nsEncoding":1})",
                            R"({"name":"x","cfEncoding":1,"nsEncoding":1.5})",
                            R"({"name":"x","cfEncoding":"1","nsEncoding":1})",
                            R"({"name":"x","cfEncoding":1,"nsEncoding":1,"bom":"%%"})", R"([1])"}) {
        const QJsonDocument document = QJsonDocument::fromJson(bad);
        EXPECT_FALSE(TextEncoding::fromJson(document.isObject() ? QJsonValue(document.object())
                                                                : QJsonValue(document.array())))
            << bad;
    }
}

// Linux input methods type the JIS readings of these characters; Windows files
// hold the code page 932 readings. Both are written to the JIS codes, which read
// back as the JIS readings, and the Windows extensions keep their codes.
TEST_F(TextEncodingTest, JapaneseEncodingsKeepWhatInputMethodsType)
{
    const QString typed = QStringLiteral("〜−—‖¢£¬");
    const QString windowsForms = QStringLiteral("～－―∥￠￡￢");
    struct Case {
        const TextEncoding& encoding;
        QByteArray jisCodes;
        QByteArray extensions;  // ① ㈱ (NEC row 13), then the IBM ⅰ 纊 where the encoding has them
        QString extensionText;
    };
    const Case cases[] = {
        {TextEncoding::shiftJIS(), bytes({0x81, 0x60, 0x81, 0x7C, 0x81, 0x5C, 0x81, 0x61, 0x81, 0x91, 0x81, 0x92, 0x81, 0xCA}),
         bytes({0x87, 0x40, 0x87, 0x8A, 0xFA, 0x40, 0xFA, 0x5C}), QStringLiteral("①㈱ⅰ纊")},
        {TextEncoding::eucJP(), bytes({0xA1, 0xC1, 0xA1, 0xDD, 0xA1, 0xBD, 0xA1, 0xC2, 0xA1, 0xF1, 0xA1, 0xF2, 0xA2, 0xCC}),
         bytes({0xAD, 0xA1, 0xAD, 0xEA, 0xFC, 0xF1, 0xF9, 0xA1}), QStringLiteral("①㈱ⅰ纊")},
        {TextEncoding::iso2022JP(),
         QByteArray("\x1B$B!A!]!=!B!q!r\"L\x1B(B"), QByteArray("\x1B$B-!-j\x1B(B"), QStringLiteral("①㈱")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.encoding.name));
        EXPECT_EQ(c.encoding.encode(typed), c.jisCodes);
        EXPECT_EQ(c.encoding.encode(windowsForms), c.jisCodes);
        EXPECT_EQ(c.encoding.decode(c.jisCodes), typed);
        EXPECT_EQ(c.encoding.decode(c.extensions), c.extensionText);
        EXPECT_EQ(c.encoding.encode(c.extensionText), c.extensions);
    }

    // Through a document: what was typed is saved and comes back as typed.
    Document document;
    document.encoding = TextEncoding::shiftJIS();
    document.setContent(QStringLiteral("価格〜１００円−割引\n"));
    ASSERT_TRUE(document.write(url(QStringLiteral("typed.txt"))));
    ASSERT_TRUE(document.reload(url(QStringLiteral("typed.txt")), TextEncoding::shiftJIS()));
    EXPECT_EQ(document.content(), QStringLiteral("価格〜１００円−割引\n"));
}

// Texts beyond what one converter call takes are converted in pieces; with tiny
// pieces every multi-byte sequence, escape sequence and surrogate pair is cut
// somewhere, and the results must not change.
TEST_F(TextEncodingTest, ConversionInPiecesGivesTheSameResult)
{
    struct RestorePieceSize {
        ~RestorePieceSize() { EncodingConverter::setPieceSizeForTesting(0); }
    } restore;
    for (const TextEncoding& encoding : TextEncoding::all()) {
        SCOPED_TRACE(qPrintable(encoding.menuTitle()));
        QString sample = sampleFor(encoding);
        if (!encoding.bom && sample.startsWith(QChar(0xFEFF)))
            sample.remove(0, 1);
        EncodingConverter::setPieceSizeForTesting(0);
        const auto whole = encoding.encode(sample);
        ASSERT_TRUE(whole);
        // As written to a file: the mark, then the body; and a file whose last
        // character is cut in half.
        const QByteArray file = encoding.bom.value_or(QByteArray()) + *whole;
        const QByteArray cut = encoding.bom.value_or(QByteArray()) + encoding.encode(sample.trimmed())->chopped(1);
        for (const qsizetype pieceSize : {1, 3, 7}) {
            EncodingConverter::setPieceSizeForTesting(pieceSize);
            EXPECT_EQ(encoding.encode(sample), whole) << pieceSize;
            EXPECT_EQ(encoding.decode(file), sample) << pieceSize;
            // A sequence cut off at the very end still fails, piece by piece too.
            if (sample.trimmed().back().unicode() >= 0x80 && encoding != TextEncoding::windows1252()
                && encoding != TextEncoding::iso2022JP()) {
                EXPECT_FALSE(encoding.decode(cut)) << pieceSize;
            }
        }
    }
}

} // namespace
