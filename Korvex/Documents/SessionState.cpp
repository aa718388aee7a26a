/*
 * Turns a session into compact JSON and back. Decoding goes from decode() to readWindow() to
 * readDocument(), with small typed readers checking the single values; the RecordReaders on the
 * way share one error slot owned by decode(), which tests it once after everything is read.
 * Encoding goes down the same levels through RecordWriter, and one number that is not finite fails
 * the whole session. The key names are spelled out once for reading and once for writing, so a
 * change to a key has to be made on both sides.
 */
#include "SessionState.h"

#include "JsonNumber.h"
#include "UUIDText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace {

using Platform::Result;

// Under this domain code 1 is a failure to decode and code 2 a failure to encode.
const QString kDomain = QStringLiteral("Korvex.Session");

std::unexpected<Platform::Error> invalid(const QString& description)
{
    return Platform::failure(kDomain, 1, description);
}

// --- Values ---------------------------------------------------------------------

Result<bool> readBool(const QJsonValue& value)
{
    if (!value.isBool())
        return invalid(QStringLiteral("expected true or false"));
    return value.toBool();
}

Result<qint64> readInteger(const QJsonValue& value)
{
    if (auto integer = jsonInteger(value))
        return *integer;
    return invalid(QStringLiteral("expected a whole number that fits 64 bits"));
}

Result<double> readDouble(const QJsonValue& value)
{
    // isDouble() holds for whole numbers too, so 12 is accepted as well as 12.5.
    if (!value.isDouble())
        return invalid(QStringLiteral("expected a number"));
    return value.toDouble();
}

Result<QString> readString(const QJsonValue& value)
{
    if (!value.isString())
        return invalid(QStringLiteral("expected a string"));
    return value.toString();
}

// Stops at the first bad element and puts its index, counted from 0, before the message. With the
// key added by RecordReader, a number as the third pane ID reads "windows[0].paneDocumentIDs: [2]:
// expected a string". `read` is called once per element and in order, which the index counters of
// the callers rely on.
template <typename T, typename Read>
Result<QList<T>> readList(const QJsonValue& value, Read read)
{
    if (!value.isArray())
        return invalid(QStringLiteral("expected an array"));
    QList<T> list;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto element = read(array.at(i));
        if (!element)
            return invalid(QStringLiteral("[%1]: %2").arg(i).arg(element.error().description));
        list.append(std::move(*element));
    }
    return list;
}

// [a, b] of two numbers read by `read`.
template <typename T>
Result<std::pair<T, T>> readPair(const QJsonValue& value, Result<T> (*read)(const QJsonValue&))
{
    // toArray() gives an empty array for any other type, so it can be called before the type is
    // tested.
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 2)
        return invalid(QStringLiteral("expected an array of two numbers"));
    // The error of a single element is dropped in favour of one message about the pair.
    auto first = read(array.at(0));
    auto second = read(array.at(1));
    if (!first || !second)
        return invalid(QStringLiteral("expected an array of two numbers"));
    return std::pair{*first, *second};
}

Result<QPointF> readPoint(const QJsonValue& value)
{
    const auto pair = readPair(value, readDouble);
    if (!pair)
        return std::unexpected(pair.error());
    return QPointF(pair->first, pair->second);
}

Result<Platform::TextRange> readRange(const QJsonValue& value)
{
    const auto pair = readPair(value, readInteger);
    if (!pair)
        return std::unexpected(pair.error());
    return Platform::TextRange{pair->first, pair->second};
}

// Two nested pairs, as windowJson() writes them: [[10, 20], [800, 600]] is a frame at (10, 20),
// 800 wide and 600 high. The sign of the size is not tested.
Result<QRectF> readFrame(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 2)
        return invalid(QStringLiteral("expected [[x, y], [width, height]]"));
    auto origin = readPoint(array.at(0));
    auto size = readPoint(array.at(1));
    if (!origin || !size)
        return invalid(QStringLiteral("expected [[x, y], [width, height]]"));
    return QRectF(origin->x(), origin->y(), size->x(), size->y());
}

Result<QUuid> readUUID(const QJsonValue& value)
{
    // toString() does not fail on a value of another type, so it may run first; isString() still
    // decides.
    if (auto uuid = uuidFromText(value.toString()); value.isString() && uuid)
        return *uuid;
    return invalid(QStringLiteral("expected a UUID"));
}

Result<QUrl> readURL(const QJsonValue& value)
{
    // Strict parsing refuses text that the default mode would mend, such as a percent sign without
    // two hex digits after it.
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!value.isString() || value.toString().isEmpty() || !url.isValid())
        return invalid(QStringLiteral("expected a URL"));
    return url;
}

Result<LineEnding> readLineEnding(const QJsonValue& value)
{
    if (auto ending = lineEndingFromRawValue(value.toString()); value.isString() && ending)
        return *ending;
    return invalid(QStringLiteral("expected \"lf\", \"crlf\" or \"cr\""));
}

// --- Records --------------------------------------------------------------------

// Reads the keys of one JSON object, remembering the first failure with where it
// happened; after a failure the values read are placeholders and are dropped.
class RecordReader {
public:
    RecordReader(const QJsonValue& value, QString path, std::optional<Platform::Error>& error)
        : m_object(value.toObject()), m_path(std::move(path)), m_error(error)
    {
        // Reported before any key is read, so the error names the value itself. m_object is empty
        // then and each required() fails too, but fail() ignores those later failures.
        if (!value.isObject())
            fail(m_path, QStringLiteral("expected an object"));
    }

    // T is the type that `read` wraps in its Result. On failure a default T comes back, so the
    // caller can go on filling its fields without a test after each one; decode() later drops the
    // whole state. An explicit null counts as missing.
    template <typename Read>
    auto required(const QString& key, Read read) -> std::remove_cvref_t<decltype(*read(QJsonValue()))>
    {
        using T = std::remove_cvref_t<decltype(*read(QJsonValue()))>;
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull()) {
            fail(m_path + u'.' + key, QStringLiteral("missing"));
            return T{};
        }
        return take(key, read(value)).value_or(T{});
    }

    // An absent key and an explicit null both give none without an error. A value that is present
    // but of the wrong type fails the decoding just as it does for a required key.
    template <typename Read>
    auto optional(const QString& key, Read read) -> std::optional<std::remove_cvref_t<decltype(*read(QJsonValue()))>>
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return take(key, read(value));
    }

    QString path() const { return m_path; }

private:
    template <typename T>
    std::optional<T> take(const QString& key, Result<T> result)
    {
        if (!result) {
            fail(m_path + u'.' + key, result.error().description);
            return std::nullopt;
        }
        return std::move(*result);
    }

    // The first failure wins because reading goes on after it. Nested readers carry the longer
    // path, so a third document without a tab ID ends as "windows[0].documents[2].tabID: missing",
    // and nothing that fails later replaces it.
    void fail(const QString& where, const QString& what)
    {
        if (!m_error)
            m_error = Platform::Error{kDomain, 1, QStringLiteral("%1: %2").arg(where, what)};
    }

    QJsonObject m_object;
    QString m_path;
    std::optional<Platform::Error>& m_error;
};

// Returns a document in every case; whether it can be used shows in `error` alone.
DocumentState readDocument(const QJsonValue& value, const QString& path, std::optional<Platform::Error>& error)
{
    RecordReader reader(value, path, error);
    DocumentState document;
    document.fileURL = reader.optional(QStringLiteral("fileURL"), readURL);
    document.encoding = reader.required(QStringLiteral("encoding"), TextEncoding::fromJson);
    // Positions and ranges are tested for their type alone: there is no text here to hold them
    // against, so the caller gets them unclamped.
    document.cursorPosition = reader.required(QStringLiteral("cursorPosition"), readInteger);
    document.scrollPosition = reader.required(QStringLiteral("scrollPosition"), readPoint);
    document.selectedRange = reader.required(QStringLiteral("selectedRange"), readRange);
    document.tabID = reader.required(QStringLiteral("tabID"), readUUID);
    document.isPinned = reader.required(QStringLiteral("isPinned"), readBool);
    // Inline text and the name of a text file are read independently; both, one or neither may be
    // present, and the choice is left to the caller.
    document.content = reader.optional(QStringLiteral("content"), readString);
    document.contentFile = reader.optional(QStringLiteral("contentFile"), readString);
    document.isModified = reader.optional(QStringLiteral("isModified"), readBool);
    document.bookmarks = reader.optional(QStringLiteral("bookmarks"),
                                         [](const QJsonValue& v) { return readList<qint64>(v, readInteger); });
    document.lineEnding = reader.optional(QStringLiteral("lineEnding"), readLineEnding);
    document.untitledName = reader.optional(QStringLiteral("untitledName"), readString);
    return document;
}

SessionState::WindowState readWindow(const QJsonValue& value, const QString& path,
                                     std::optional<Platform::Error>& error)
{
    RecordReader reader(value, path, error);
    SessionState::WindowState window;
    window.frame = reader.required(QStringLiteral("frame"), readFrame);
    window.isPinned = reader.required(QStringLiteral("isPinned"), readBool);
    window.documents = reader.required(QStringLiteral("documents"), [&](const QJsonValue& v) {
        // The counter is created anew each time the outer lambda runs, so it starts at 0 for each
        // window. This reader reports success even for a bad document: the list then runs to its
        // end, and the failure travels through `error` with the document's path.
        return readList<DocumentState>(v, [&, index = 0](const QJsonValue& element) mutable -> Result<DocumentState> {
            return readDocument(element, QStringLiteral("%1.documents[%2]").arg(path).arg(index++), error);
        });
    });
    // Taken as stored and not compared with the number of documents, so a window without documents
    // and with index 0 decodes without an error.
    window.activeDocumentIndex = reader.required(QStringLiteral("activeDocumentIndex"), readInteger);
    window.sidebarWidth = reader.required(QStringLiteral("sidebarWidth"), readDouble);
    window.sidebarVisible = reader.required(QStringLiteral("sidebarVisible"), readBool);
    // From here on a missing key leaves the field empty, which keeps "not stored" apart from a
    // stored false or 0.
    window.splitVisible = reader.optional(QStringLiteral("splitVisible"), readBool);
    window.splitRatio = reader.optional(QStringLiteral("splitRatio"), readDouble);
    window.paneLayout = reader.optional(QStringLiteral("paneLayout"), readInteger);
    window.paneDocumentIDs = reader.optional(QStringLiteral("paneDocumentIDs"),
                                             [](const QJsonValue& v) { return readList<QString>(v, readString); });
    window.foldedLocation = reader.optional(QStringLiteral("foldedLocation"), readInteger);
    window.foldedLength = reader.optional(QStringLiteral("foldedLength"), readInteger);
    window.foldedRanges = reader.optional(QStringLiteral("foldedRanges"),
                                          [](const QJsonValue& v) { return readList<Platform::TextRange>(v, readRange); });
    return window;
}

// --- Writing --------------------------------------------------------------------

class RecordWriter {
public:
    void put(const QString& key, const QJsonValue& value) { m_object.insert(key, value); }

    // An empty optional leaves the key out instead of writing null; RecordReader::optional() reads
    // that back as none.
    template <typename T, typename Write>
    void putOptional(const QString& key, const std::optional<T>& value, Write write)
    {
        if (value)
            m_object.insert(key, write(*value));
    }

    // Notes a NaN or an infinity but still returns the value, so calls can stand inside a larger
    // expression. JSON has no form for such numbers: Qt would write null, which readDouble()
    // refuses at the next launch.
    QJsonValue number(double value)
    {
        if (!std::isfinite(value))
            m_finite = false;
        return value;
    }

    QJsonArray pair(double first, double second) { return QJsonArray{number(first), number(second)}; }

    // Ask after the last call of number() or pair(), since any of them can still clear the flag.
    bool finite() const { return m_finite; }
    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
    bool m_finite = true;
};

// Whole numbers cannot be NaN or infinite, so ranges do without RecordWriter::number().
QJsonArray rangeJson(const Platform::TextRange& range)
{
    return QJsonArray{range.location, range.length};
}

template <typename T, typename Write>
QJsonArray listJson(const QList<T>& list, Write write)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(write(element));
    return array;
}

std::optional<QJsonObject> documentJson(const DocumentState& document)
{
    RecordWriter writer;
    // FullyEncoded percent-encodes spaces and non-ASCII characters, which the strict parsing in
    // readURL() needs.
    writer.putOptional(QStringLiteral("fileURL"), document.fileURL,
                       [](const QUrl& url) { return url.toString(QUrl::FullyEncoded); });
    writer.put(QStringLiteral("encoding"), document.encoding.toJson());
    writer.put(QStringLiteral("cursorPosition"), document.cursorPosition);
    writer.put(QStringLiteral("scrollPosition"),
               writer.pair(document.scrollPosition.x(), document.scrollPosition.y()));
    writer.put(QStringLiteral("selectedRange"), rangeJson(document.selectedRange));
    writer.put(QStringLiteral("tabID"), uuidText(document.tabID));
    writer.put(QStringLiteral("isPinned"), document.isPinned);
    // Generic, so one lambda serves strings, booleans and integers; the C++ type selects the
    // matching QJsonValue constructor.
    const auto identity = [](const auto& value) { return QJsonValue(value); };
    writer.putOptional(QStringLiteral("content"), document.content, identity);
    writer.putOptional(QStringLiteral("contentFile"), document.contentFile, identity);
    writer.putOptional(QStringLiteral("isModified"), document.isModified, identity);
    // An empty list is written as [] and comes back as an empty list, distinct from a field that
    // was not set.
    writer.putOptional(QStringLiteral("bookmarks"), document.bookmarks,
                       [&](const QList<qint64>& lines) { return listJson(lines, identity); });
    writer.putOptional(QStringLiteral("lineEnding"), document.lineEnding,
                       [](LineEnding ending) { return rawValue(ending); });
    writer.putOptional(QStringLiteral("untitledName"), document.untitledName, identity);
    // The scroll position is the one value here that goes through number(): a NaN coordinate gives
    // none, which windowJson() and encode() pass on.
    if (!writer.finite())
        return std::nullopt;
    return writer.object();
}

std::optional<QJsonObject> windowJson(const SessionState::WindowState& window)
{
    RecordWriter writer;
    const QRectF& frame = window.frame;
    writer.put(QStringLiteral("frame"), QJsonArray{writer.pair(frame.x(), frame.y()),
                                                   writer.pair(frame.width(), frame.height())});
    writer.put(QStringLiteral("isPinned"), window.isPinned);
    QJsonArray documents;
    for (const DocumentState& document : window.documents) {
        // Each document has a writer of its own, so its failure does not reach finite() of the
        // window's writer and has to be passed on here.
        auto json = documentJson(document);
        if (!json)
            return std::nullopt;
        documents.append(*json);
    }
    writer.put(QStringLiteral("documents"), documents);
    writer.put(QStringLiteral("activeDocumentIndex"), window.activeDocumentIndex);
    writer.put(QStringLiteral("sidebarWidth"), writer.number(window.sidebarWidth));
    writer.put(QStringLiteral("sidebarVisible"), window.sidebarVisible);
    const auto identity = [](const auto& value) { return QJsonValue(value); };
    writer.putOptional(QStringLiteral("splitVisible"), window.splitVisible, identity);
    // The ratio goes through number() rather than `identity`, which would let a NaN past the test
    // at the end.
    writer.putOptional(QStringLiteral("splitRatio"), window.splitRatio,
                       [&](double ratio) { return writer.number(ratio); });
    writer.putOptional(QStringLiteral("paneLayout"), window.paneLayout, identity);
    writer.putOptional(QStringLiteral("paneDocumentIDs"), window.paneDocumentIDs,
                       [](const QStringList& ids) { return QJsonArray::fromStringList(ids); });
    writer.putOptional(QStringLiteral("foldedLocation"), window.foldedLocation, identity);
    writer.putOptional(QStringLiteral("foldedLength"), window.foldedLength, identity);
    writer.putOptional(QStringLiteral("foldedRanges"), window.foldedRanges,
                       [](const QList<Platform::TextRange>& ranges) { return listJson(ranges, rangeJson); });
    if (!writer.finite())
        return std::nullopt;
    return writer.object();
}

} // namespace

Platform::Result<QByteArray> SessionState::encode() const
{
    QJsonArray array;
    for (const WindowState& window : windows) {
        auto json = windowJson(window);
        // The session is given up as a whole rather than written without the window, so a caller
        // that gets bytes has all the windows in them.
        if (!json)
            return Platform::failure(kDomain, 2, QStringLiteral("A session value is not a finite number"));
        array.append(*json);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), array}}).toJson(QJsonDocument::Compact);
}

Platform::Result<SessionState> SessionState::decode(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return invalid(QStringLiteral("The session is not JSON: %1").arg(parseError.errorString()));

    // Valid JSON with an array at the top, such as [], parses without an error and is refused
    // here.
    if (!document.isObject())
        return invalid(QStringLiteral("The session is not a JSON object"));
    std::optional<Platform::Error> error;
    // "session" appears in failures at this level, as in "session.windows: missing"; the windows
    // start their own paths with "windows[0]".
    RecordReader reader(document.object(), QStringLiteral("session"), error);
    SessionState state;
    state.windows = reader.required(QStringLiteral("windows"), [&](const QJsonValue& v) {
        return readList<WindowState>(v, [&, index = 0](const QJsonValue& element) mutable -> Result<WindowState> {
            return readWindow(element, QStringLiteral("windows[%1]").arg(index++), error);
        });
    });
    // Until this test passes the state may hold placeholders, such as an empty rectangle for a
    // frame that could not be read. An empty "windows" array is no failure and gives a state
    // without windows.
    if (error)
        return std::unexpected(*error);
    return state;
}
