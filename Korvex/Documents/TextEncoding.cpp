#include "TextEncoding.h"

#include "CharsetGuess.h"
#include "EncodingConverter.h"
#include "JsonNumber.h"

#include <QHash>
#include <QJsonObject>

#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const QString kDomain = QStringLiteral("Korvex.TextEncoding");

// How the bytes of one encoding number become text and back. The numbers are the
// ones stored in session JSON and must never change. `whole` decodes bytes that do
// not start with the encoding's own mark (the UTF-16 and UTF-32 converters then read
// the byte order from a mark of their own); `body` decodes what follows the mark
// and encodes, so a U+FEFF at the start of the text survives a round trip.
struct Codec {
    quint64 nsEncoding;
    quint32 cfEncoding;
    const char* whole;
    const char* body;
    std::array<const char*, 2> detectorNames;
    // Stateless, and byte 0x0A is never part of another character: large inputs
    // decode in parallel slices cut after LF bytes.
    bool lineFeedIsAlwaysACharacter = false;
    // Big5: 0x80 and 0xFF are no Big5 characters, but ICU's code page 950 maps them
    // to U+0080 and the private-use U+F8F8, which would let Latin-1 text with a "ÿ"
    // pass as Big5. Neither can be a trailing byte, so any occurrence is one of those.
    bool rejectsSingleBytes80FF = false;
    // IBM's tables swap three controls: byte 0x1A reads as U+001C, 0x1C as U+007F
    // and 0x7F as U+001A. The bytes survive a round trip, but the text does not
    // (a DEL would be written as SUB in any other encoding); we swap them back.
    bool rotatesControls = false;
    // ICU passes the C1 bytes 0x80-0x9F through as U+0080-U+009F, but in these
    // encodings they are no text: they appear when Windows-1252 quotes and dashes
    // are read as EUC, which would let that fallback step succeed wrongly.
    bool rejectsC1Controls = false;
    // A JIS X 0208 table whose converter knows only the Windows forms of the
    // characters in kJisVariants.
    bool hasJisVariants = false;
};

const Codec kCodecs[] = {
    {.nsEncoding = 4, .cfEncoding = 0x08000100, .whole = "UTF-8", .body = "UTF-8", .detectorNames = {"UTF-8"}},
    {.nsEncoding = 10, .cfEncoding = 0x00000100, .whole = "UTF-16", .body = "UTF-16BE", .detectorNames = {}},
    {.nsEncoding = 0x94000100, .cfEncoding = 0x14000100, .whole = "UTF-16LE", .body = "UTF-16LE",
     .detectorNames = {"UTF-16LE"}},
    {.nsEncoding = 0x90000100, .cfEncoding = 0x10000100, .whole = "UTF-16BE", .body = "UTF-16BE",
     .detectorNames = {"UTF-16BE"}},
    {.nsEncoding = 0x8C000100, .cfEncoding = 0x0C000100, .whole = "UTF-32", .body = "UTF-32BE", .detectorNames = {}},
    {.nsEncoding = 0x98000100, .cfEncoding = 0x18000100, .whole = "UTF-32BE", .body = "UTF-32BE",
     .detectorNames = {"UTF-32BE"}},
    {.nsEncoding = 0x9C000100, .cfEncoding = 0x1C000100, .whole = "UTF-32LE", .body = "UTF-32LE",
     .detectorNames = {"UTF-32LE"}},
    {.nsEncoding = 0x80000A03, .cfEncoding = 0x0A03, .whole = "windows-950-2000", .body = "windows-950-2000",
     .detectorNames = {"Big5"}, .lineFeedIsAlwaysACharacter = true, .rejectsSingleBytes80FF = true},
    {.nsEncoding = 0x80000632, .cfEncoding = 0x0632, .whole = "gb18030", .body = "gb18030",
     .detectorNames = {"GB18030"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000A01, .cfEncoding = 0x0A01, .whole = "ibm-943_P15A-2003", .body = "ibm-943_P15A-2003",
     .detectorNames = {"Shift_JIS"}, .lineFeedIsAlwaysACharacter = true, .rotatesControls = true,
     .hasJisVariants = true},
    {.nsEncoding = 3, .cfEncoding = 0x0920, .whole = "euc-jp-2007", .body = "euc-jp-2007", .detectorNames = {"EUC-JP"},
     .lineFeedIsAlwaysACharacter = true, .rejectsC1Controls = true, .hasJisVariants = true},
    {.nsEncoding = 21, .cfEncoding = 0x0820, .whole = "ISO-2022-JP", .body = "ISO-2022-JP",
     .detectorNames = {"ISO-2022-JP"}, .hasJisVariants = true},
    // Text without bytes 0x80-0x9F reads the same in both; the menu offers 1252.
    {.nsEncoding = 12, .cfEncoding = 0x0500, .whole = "windows-1252", .body = "windows-1252",
     .detectorNames = {"windows-1252", "ISO-8859-1"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000940, .cfEncoding = 0x0940, .whole = "EUC-KR", .body = "EUC-KR",
     .detectorNames = {"EUC-KR", "UHC"},
     .lineFeedIsAlwaysACharacter = true, .rejectsC1Controls = true},
    // Guesses outside the menu list become "Auto-detected" encodings.
    {.nsEncoding = 9, .cfEncoding = 0x0202, .whole = "ISO-8859-2", .body = "ISO-8859-2",
     .detectorNames = {"ISO-8859-2"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000205, .cfEncoding = 0x0205, .whole = "ISO-8859-5", .body = "ISO-8859-5",
     .detectorNames = {"ISO-8859-5"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000206, .cfEncoding = 0x0206, .whole = "ISO-8859-6", .body = "ISO-8859-6",
     .detectorNames = {"ISO-8859-6"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000207, .cfEncoding = 0x0207, .whole = "ISO-8859-7", .body = "ISO-8859-7",
     .detectorNames = {"ISO-8859-7"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000208, .cfEncoding = 0x0208, .whole = "ISO-8859-8", .body = "ISO-8859-8",
     .detectorNames = {"ISO-8859-8", "ISO-8859-8-I"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000209, .cfEncoding = 0x0209, .whole = "ISO-8859-9", .body = "ISO-8859-9",
     .detectorNames = {"ISO-8859-9"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 15, .cfEncoding = 0x0501, .whole = "windows-1250", .body = "windows-1250",
     .detectorNames = {"windows-1250"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 11, .cfEncoding = 0x0502, .whole = "windows-1251", .body = "windows-1251",
     .detectorNames = {"windows-1251"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 13, .cfEncoding = 0x0503, .whole = "windows-1253", .body = "windows-1253",
     .detectorNames = {"windows-1253"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 14, .cfEncoding = 0x0504, .whole = "windows-1254", .body = "windows-1254",
     .detectorNames = {"windows-1254"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000505, .cfEncoding = 0x0505, .whole = "windows-1255", .body = "windows-1255",
     .detectorNames = {"windows-1255"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000506, .cfEncoding = 0x0506, .whole = "windows-1256", .body = "windows-1256",
     .detectorNames = {"windows-1256"}, .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000A02, .cfEncoding = 0x0A02, .whole = "KOI8-R", .body = "KOI8-R", .detectorNames = {"KOI8-R"},
     .lineFeedIsAlwaysACharacter = true},
    {.nsEncoding = 0x80000840, .cfEncoding = 0x0840, .whole = "ISO-2022-KR", .body = "ISO-2022-KR",
     .detectorNames = {"ISO-2022-KR"}, .rotatesControls = true},
    {.nsEncoding = 0x80000830, .cfEncoding = 0x0830, .whole = "ISO-2022-CN", .body = "ISO-2022-CN",
     .detectorNames = {"ISO-2022-CN"}},
};

// Several JIS X 0208 codes have two readings in Unicode: the one of the JIS tables,
// which Linux input methods type (first), and the one of Windows code page 932
// (second). Text is read with the first; either is written to the same code.
constexpr std::pair<char16_t, char16_t> kJisVariants[] = {
    {0x301C, 0xFF5E},  // wave dash
    {0x2212, 0xFF0D},  // minus sign
    {0x2014, 0x2015},  // em dash
    {0x2016, 0x2225},  // double vertical line
    {0x00A2, 0xFFE0},  // cent sign
    {0x00A3, 0xFFE1},  // pound sign
    {0x00AC, 0xFFE2},  // not sign
};

enum class JisForm { jis, windows };

// Replaces every character of kJisVariants by its form `to`.
void convertJisVariants(QString& text, JisForm to)
{
    for (QChar& c : text) {
        for (const auto& [jis, windows] : kJisVariants) {
            if (c.unicode() == (to == JisForm::jis ? windows : jis)) {
                c = QChar(to == JisForm::jis ? jis : windows);
                break;
            }
        }
    }
}

bool hasJisVariant(QStringView text, JisForm form)
{
    for (const QChar c : text) {
        for (const auto& [jis, windows] : kJisVariants) {
            if (c.unicode() == (form == JisForm::jis ? jis : windows))
                return true;
        }
    }
    return false;
}

const Codec* codecForNumber(quint64 nsEncoding)
{
    for (const Codec& codec : kCodecs) {
        if (codec.nsEncoding == nsEncoding)
            return &codec;
    }
    return nullptr;
}

const Codec* codecForDetectorName(const QByteArray& name)
{
    for (const Codec& codec : kCodecs) {
        for (const char* detectorName : codec.detectorNames) {
            if (detectorName && name.compare(detectorName, Qt::CaseInsensitive) == 0)
                return &codec;
        }
    }
    return nullptr;
}

bool startsWith(QByteArrayView data, std::initializer_list<unsigned char> prefix)
{
    if (data.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char byte : prefix) {
        if (static_cast<unsigned char>(data[i++]) != byte)
            return false;
    }
    return true;
}

bool contains(QByteArrayView data, char byte)
{
    return !data.isEmpty() && std::memchr(data.data(), byte, size_t(data.size())) != nullptr;
}

// Reading maps what the converter gave (U+001C, U+007F, U+001A) to the controls
// the bytes stand for (U+001A, U+001C, U+007F); writing maps them the other way
// before the converter sees them.
void undoControlRotation(QString& text, bool reading)
{
    const auto swap = [&](char16_t from1, char16_t to1, char16_t from2, char16_t to2, char16_t from3, char16_t to3) {
        for (QChar& c : text) {
            const char16_t u = c.unicode();
            if (u == from1)
                c = QChar(to1);
            else if (u == from2)
                c = QChar(to2);
            else if (u == from3)
                c = QChar(to3);
        }
    };
    if (reading)
        swap(0x1C, 0x1A, 0x7F, 0x1C, 0x1A, 0x7F);
    else
        swap(0x1A, 0x1C, 0x1C, 0x7F, 0x7F, 0x1A);
}

bool needsControlRotation(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x1A || u == 0x1C || u == 0x7F)
            return true;
    }
    return false;
}

bool containsC1Control(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return true;
    }
    return false;
}

std::optional<QString> decodeWith(const Codec& codec, const char* converter, QByteArrayView data)
{
    if (codec.rejectsSingleBytes80FF && (contains(data, '\x80') || contains(data, '\xFF')))
        return std::nullopt;
    if (std::strcmp(converter, "UTF-8") == 0)
        return EncodingConverter::decodeUtf8(data);
    auto text = EncodingConverter::decode(converter, data, codec.lineFeedIsAlwaysACharacter);
    if (text && codec.rejectsC1Controls && containsC1Control(*text))
        return std::nullopt;
    if (text && codec.rotatesControls && needsControlRotation(*text))
        undoControlRotation(*text, true);
    if (text && codec.hasJisVariants && hasJisVariant(*text, JisForm::windows))
        convertJisVariants(*text, JisForm::jis);
    return text;
}

TextEncoding encodingForCodec(const Codec& codec)
{
    for (const TextEncoding& offered : TextEncoding::all()) {
        if (offered.nsEncoding == codec.nsEncoding)
            return offered;
    }
    return TextEncoding{QStringLiteral("Auto-detected"), codec.cfEncoding, codec.nsEncoding, std::nullopt};
}

// The encoding of a codec, without the mark an offered one carries.
TextEncoding markless(const Codec& codec)
{
    TextEncoding encoding = encodingForCodec(codec);
    encoding.bom.reset();
    return encoding;
}

enum class GuessScope {
    // Valid UTF-8 is taken as UTF-8 unless the guess names an encoding whose bytes
    // can also be valid UTF-8: the 7-bit ISO-2022 family (escape sequences in plain
    // ASCII) and UTF-16/32 without a mark (ASCII with NUL bytes in between).
    validUtf8,
    any,
};

bool guessAllowed(const Codec& codec, GuessScope scope)
{
    if (scope == GuessScope::any)
        return codec.nsEncoding != TextEncoding::utf8().nsEncoding;
    const QByteArray whole(codec.whole);
    return whole.startsWith("ISO-2022") || whole.startsWith("UTF-16") || whole.startsWith("UTF-32");
}

std::optional<TextEncoding::Detection> guess(QByteArrayView data, GuessScope scope)
{
    for (const QByteArray& name : likelyCharsets(data)) {
        const Codec* codec = codecForDetectorName(name);
        if (!codec || !guessAllowed(*codec, scope))
            continue;
        // Marks were looked for first, so these bytes have none and must not
        // gain one on save.
        const QByteArrayView whole(codec->whole);
        const TextEncoding encoding = whole.startsWith("UTF-16") || whole.startsWith("UTF-32")
                                          ? markless(*codec)
                                          : encodingForCodec(*codec);
        auto text = encoding.decode(data);
        if (!text)
            continue;
        // A short Western text often fits several Latin tables ("café" is the
        // same in ISO-8859-2); the one in the menu is taken when it reads the same.
        if (encoding.name == QLatin1String("Auto-detected")) {
            if (TextEncoding::windows1252().decode(data) == text)
                return TextEncoding::Detection{TextEncoding::windows1252(), std::move(text)};
        }
        return TextEncoding::Detection{encoding, std::move(text)};
    }
    return std::nullopt;
}

} // namespace

namespace {

enum Predefined { utf8, utf8WithBOM, utf16, utf16LE, utf32, big5, gb18030, shiftJIS, eucJP, iso2022JP, windows1252, korean };

// The order the bytes of a mark set, for the names that do not say it.
QString byteOrderOf(const QByteArray& mark)
{
    if (mark == QByteArray("\xFE\xFF") || mark == QByteArray("\x00\x00\xFE\xFF", 4))
        return QStringLiteral("BE");
    if (mark == QByteArray("\xFF\xFE") || mark == QByteArray("\xFF\xFE\x00\x00", 4))
        return QStringLiteral("LE");
    return {};
}

// In menu order; made once, on first use, under the compiler's thread-safe
// initialisation of statics.
const std::vector<TextEncoding>& predefined()
{
    static const std::vector<TextEncoding> list{
        {QStringLiteral("UTF-8"), 0x08000100, 4, std::nullopt},
        {QStringLiteral("UTF-8"), 0x08000100, 4, QByteArray("\xEF\xBB\xBF")},
        {QStringLiteral("UTF-16"), 0x00000100, 10, QByteArray("\xFE\xFF")},
        {QStringLiteral("UTF-16LE"), 0x14000100, 0x94000100, QByteArray("\xFF\xFE")},
        {QStringLiteral("UTF-32"), 0x0C000100, 0x8C000100, QByteArray("\x00\x00\xFE\xFF", 4)},
        {QStringLiteral("Big5"), 0x0A03, 0x80000A03, std::nullopt},
        {QStringLiteral("GB18030"), 0x0632, 0x80000632, std::nullopt},
        {QStringLiteral("Shift_JIS"), 0x0A01, 0x80000A01, std::nullopt},
        {QStringLiteral("EUC-JP"), 0x0920, 3, std::nullopt},
        {QStringLiteral("ISO-2022-JP"), 0x0820, 21, std::nullopt},
        {QStringLiteral("Windows-1252"), 0x0500, 12, std::nullopt},
        {QStringLiteral("EUC-KR"), 0x0940, 0x80000940, std::nullopt},
    };
    return list;
}

} // namespace

const TextEncoding& TextEncoding::utf8() { return predefined()[Predefined::utf8]; }
const TextEncoding& TextEncoding::utf8WithBOM() { return predefined()[Predefined::utf8WithBOM]; }
const TextEncoding& TextEncoding::utf16() { return predefined()[Predefined::utf16]; }
const TextEncoding& TextEncoding::utf16LE() { return predefined()[Predefined::utf16LE]; }
const TextEncoding& TextEncoding::utf32() { return predefined()[Predefined::utf32]; }
const TextEncoding& TextEncoding::utf32LE()
{
    static const TextEncoding encoding{QStringLiteral("UTF-32LE"), 0x1C000100, 0x9C000100,
                                       QByteArray("\xFF\xFE\x00\x00", 4)};
    return encoding;
}
const TextEncoding& TextEncoding::big5() { return predefined()[Predefined::big5]; }
const TextEncoding& TextEncoding::gb18030() { return predefined()[Predefined::gb18030]; }
const TextEncoding& TextEncoding::shiftJIS() { return predefined()[Predefined::shiftJIS]; }
const TextEncoding& TextEncoding::eucJP() { return predefined()[Predefined::eucJP]; }
const TextEncoding& TextEncoding::iso2022JP() { return predefined()[Predefined::iso2022JP]; }
const TextEncoding& TextEncoding::windows1252() { return predefined()[Predefined::windows1252]; }
const TextEncoding& TextEncoding::korean() { return predefined()[Predefined::korean]; }

const std::vector<TextEncoding>& TextEncoding::all()
{
    return predefined();
}

QString TextEncoding::menuTitle() const
{
    return bom ? shownName() + QStringLiteral(" (with BOM)") : name;
}

QString TextEncoding::shownName() const
{
    if (bom && (name == QLatin1String("UTF-16") || name == QLatin1String("UTF-32")))
        return name + byteOrderOf(*bom);
    if (name != QLatin1String("Auto-detected"))
        return name;
    const Codec* codec = codecForNumber(nsEncoding);
    return codec ? QString::fromLatin1(codec->whole) : name;
}

TextEncoding TextEncoding::detect(QByteArrayView data)
{
    return detectAndDecode(data).encoding;
}

TextEncoding::Detection TextEncoding::detectAndDecode(QByteArrayView data)
{
    const auto byMark = [&](const TextEncoding& encoding) { return Detection{encoding, encoding.decode(data)}; };
    if (startsWith(data, {0x00, 0x00, 0xFE, 0xFF}))
        return byMark(utf32());
    if (startsWith(data, {0xFF, 0xFE, 0x00, 0x00}))
        return byMark(utf32LE());
    if (startsWith(data, {0xEF, 0xBB, 0xBF}))
        return byMark(utf8WithBOM());
    if (startsWith(data, {0xFE, 0xFF}))
        return byMark(utf16());
    if (startsWith(data, {0xFF, 0xFE}))
        return byMark(utf16LE());

    if (auto text = EncodingConverter::decodeUtf8(data)) {
        // Plain ASCII is UTF-8, unless escape sequences or NUL bytes say it may be
        // one of the encodings that hide in ASCII.
        const bool ascii = text->size() == data.size();
        if ((ascii && contains(data, '\x1B')) || contains(data, '\0')) {
            if (auto guessed = guess(data, GuessScope::validUtf8))
                return std::move(*guessed);
        }
        return Detection{utf8(), std::move(text)};
    }
    if (auto guessed = guess(data, GuessScope::any))
        return std::move(*guessed);

    // The fallback order differs from the menu order on purpose.
    for (const TextEncoding* fallback : {&big5(), &gb18030(), &shiftJIS(), &eucJP(), &iso2022JP(), &korean(),
                                         &windows1252()}) {
        if (auto text = fallback->decode(data))
            return Detection{*fallback, std::move(text)};
    }
    return Detection{utf8(), std::nullopt};
}

std::optional<QString> TextEncoding::decode(QByteArrayView data) const
{
    const Codec* codec = codecForNumber(nsEncoding);
    if (!codec)
        return std::nullopt;
    if (bom && !bom->isEmpty() && data.startsWith(*bom))
        return decodeWith(*codec, codec->body, data.sliced(bom->size()));
    return decodeWith(*codec, codec->whole, data);
}

std::optional<QByteArray> TextEncoding::encode(QStringView text) const
{
    const Codec* codec = codecForNumber(nsEncoding);
    if (!codec)
        return std::nullopt;
    if (std::strcmp(codec->body, "UTF-8") == 0)
        return EncodingConverter::encodeUtf8(text);
    // What the converter is given: the controls it swaps swapped ahead, and the
    // Windows forms of the JIS characters it lacks.
    QString prepared;
    if (codec->rotatesControls && needsControlRotation(text)) {
        prepared = text.toString();
        undoControlRotation(prepared, false);
    }
    if (codec->hasJisVariants && hasJisVariant(text, JisForm::jis)) {
        if (prepared.isNull())
            prepared = text.toString();
        convertJisVariants(prepared, JisForm::windows);
    }
    auto bytes = EncodingConverter::encode(codec->body, prepared.isNull() ? text : QStringView(prepared));
    if (!bytes)
        return std::nullopt;
    // Fallback mappings are off, so only round-trip mappings should be used; reading
    // the bytes back proves it for the table-driven and stateful converters, whose
    // tables we do not control. Both forms of a JIS character read back as one.
    if (!QByteArrayView(codec->body).startsWith("UTF-")) {
        const auto back = decodeWith(*codec, codec->body, *bytes);
        if (!back)
            return std::nullopt;
        if (codec->hasJisVariants && hasJisVariant(text, JisForm::windows)) {
            QString expected = text.toString();
            convertJisVariants(expected, JisForm::jis);
            if (*back != expected)
                return std::nullopt;
        } else if (*back != text) {
            return std::nullopt;
        }
    }
    return bytes;
}

QJsonObject TextEncoding::toJson() const
{
    QJsonObject json{
        {QStringLiteral("name"), name},
        {QStringLiteral("cfEncoding"), qint64(cfEncoding)},
        {QStringLiteral("nsEncoding"), qint64(nsEncoding)},
    };
    if (bom)
        json.insert(QStringLiteral("bom"), QString::fromLatin1(bom->toBase64()));
    return json;
}

Platform::Result<TextEncoding> TextEncoding::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return Platform::failure(kDomain, 1, QStringLiteral("An encoding must be a JSON object"));
    const QJsonObject object = json.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const auto cf = jsonInteger(object.value(QStringLiteral("cfEncoding")));
    const auto ns = jsonInteger(object.value(QStringLiteral("nsEncoding")));
    if (!name.isString())
        return Platform::failure(kDomain, 2, QStringLiteral("An encoding needs a \"name\" string"));
    if (!cf || *cf < 0 || *cf > qint64(std::numeric_limits<quint32>::max()))
        return Platform::failure(kDomain, 3, QStringLiteral("\"cfEncoding\" must be an unsigned 32-bit number"));
    if (!ns || *ns < 0)
        return Platform::failure(kDomain, 4, QStringLiteral("\"nsEncoding\" must be an unsigned number"));

    std::optional<QByteArray> bom;
    const QJsonValue storedMark = object.value(QStringLiteral("bom"));
    if (!storedMark.isUndefined() && !storedMark.isNull()) {
        if (!storedMark.isString())
            return Platform::failure(kDomain, 5, QStringLiteral("\"bom\" must be Base64 text"));
        auto decoded = QByteArray::fromBase64Encoding(storedMark.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return Platform::failure(kDomain, 5, QStringLiteral("\"bom\" must be Base64 text"));
        bom = *decoded;
    }
    return TextEncoding{name.toString(), quint32(*cf), quint64(*ns), std::move(bom)};
}

size_t qHash(const TextEncoding& encoding, size_t hashSeed)
{
    hashSeed = qHashMulti(hashSeed, encoding.name, encoding.cfEncoding, encoding.nsEncoding, encoding.bom.has_value());
    return encoding.bom ? qHash(*encoding.bom, hashSeed) : hashSeed;
}
