// Decoding of edits, locations, hover, completion and signature help answers.
#include "LanguageServerClient.h"

#include "LSPDecodingText.h"
#include "LSPJson.h"

using Platform::TextRange;

namespace {

// Turns the JSON a language server answers with into the client's own structs, and gives an empty
// list or nullopt where the answer has the wrong shape. The decoders read no client state: the
// document text and the fallback URL come in as arguments. Lists are checked as a whole with
// isListOfObjects first, then elements that lack a required member are skipped one by one. Ranges
// of hover, locations, completions and diagnostics are resolved through LSPDecodingText, while
// text edits keep the server's line and character pairs, since a workspace edit can name files
// whose text isn't at hand.
std::optional<LSPTextEdit> decodeTextEdit(const QJsonObject& object)
{
    const auto range = LSPJson::object(object, u"range");
    const auto newText = LSPJson::string(object, u"newText");
    if (!range || !newText)
        return std::nullopt;
    const auto start = LanguageServerClient::decodePosition(range->value(u"start"));
    const auto end = LanguageServerClient::decodePosition(range->value(u"end"));
    if (!start || !end)
        return std::nullopt;
    return LSPTextEdit{*start, *end, *newText};
}

// An element that decodeTextEdit rejects is dropped and the rest are kept in the server's order,
// so a partly malformed list still yields edits. A value that isn't a list of objects gives an
// empty list.
QList<LSPTextEdit> decodeTextEditList(const QJsonValue& value)
{
    QList<LSPTextEdit> edits;
    if (!LSPJson::isListOfObjects(value))
        return edits;
    for (const QJsonValueConstRef element : value.toArray()) {
        if (auto edit = decodeTextEdit(element.toObject()))
            edits.append(std::move(*edit));
    }
    return edits;
}

// Both forms of a workspace edit end up here. A URI that can't be parsed, or a group without one
// usable edit, adds no key, which lets decodeWorkspaceEdit take an empty map to mean that nothing
// was decoded.
void addGroup(LSPWorkspaceEdit& edit, const QString& uri, const QJsonValue& edits)
{
    const auto url = LSPJson::url(uri);
    if (!url)
        return;
    const QList<LSPTextEdit> decoded = decodeTextEditList(edits);
    // Appended rather than assigned: documentChanges may hold several entries for one file, and a
    // later one must not replace the earlier.
    if (!decoded.isEmpty())
        edit.editsByURL[*url].append(decoded);
}

} // namespace

// Both members are required. The numbers are passed on as sent, without a check against a text.
std::optional<LSPPosition> LanguageServerClient::decodePosition(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto line = LSPJson::integer(object, u"line");
    const auto character = LSPJson::integer(object, u"character");
    if (!line || !character)
        return std::nullopt;
    return LSPPosition{*line, *character};
}

std::optional<TextRange> LanguageServerClient::decodeRange(const QJsonValue& value, const QString& text)
{
    return LSPDecodingText(text).range(value);
}

// Accepts the two shapes the protocol uses for text: a bare string, or an object whose "value"
// member holds it, as in markup content. Hover contents and signature documentation both rely on
// this.
std::optional<QString> LanguageServerClient::stringValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return LSPJson::string(value.toObject(), u"value");
    return std::nullopt;
}

QList<LSPTextEdit> LanguageServerClient::decodeTextEdits(const QJsonValue& value, const QString&)
{
    return decodeTextEditList(value);
}

// Reads the "changes" map and the "documentChanges" list into one result. A rename answer with
// neither usable edits nor file operations becomes nullopt, so a caller holding a value knows that
// it carries at least one of the two.
std::optional<LSPWorkspaceEdit> LanguageServerClient::decodeWorkspaceEdit(const QJsonValue& value, const QString&)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    LSPWorkspaceEdit edit;
    if (const auto changes = LSPJson::object(object, u"changes")) {
        // The map is taken whole or not at all: one file with a malformed edit list discards
        // "changes" for the other files too, while documentChanges is still read.
        const bool wellFormed = std::all_of(changes->begin(), changes->end(),
                                            [](const QJsonValueConstRef v) { return LSPJson::isListOfObjects(v); });
        if (wellFormed) {
            for (auto it = changes->begin(); it != changes->end(); ++it)
                addGroup(edit, it.key(), it.value());
        }
    }
    const QJsonValue documentChanges = object.value(u"documentChanges");
    if (LSPJson::isListOfObjects(documentChanges)) {
        for (const QJsonValueConstRef element : documentChanges.toArray()) {
            const QJsonObject change = element.toObject();
            // Entries with a "kind" create, rename or delete files and have no text edits. They
            // are only flagged, so that a caller can tell that the decoded edits are not the whole
            // change.
            if (change.value(u"kind").isString()) {
                edit.hasFileOperations = true;
                continue;
            }
            const auto document = LSPJson::object(change, u"textDocument");
            const auto uri = document ? LSPJson::string(*document, u"uri") : std::nullopt;
            if (uri && LSPJson::isListOfObjects(change.value(u"edits")))
                addGroup(edit, *uri, change.value(u"edits"));
        }
    }
    if (edit.editsByURL.isEmpty() && !edit.hasFileOperations)
        return std::nullopt;
    return edit;
}

// Handles a single location, a list of locations and a list of location links. Other values, null
// among them, leave the element list empty and so give no locations.
QList<LSPLocation> LanguageServerClient::decodeLocations(const QJsonValue& value, const QString& text,
                                                         const QUrl& fallbackURL)
{
    QJsonArray elements;
    // A lone object is wrapped in an array so that the loop below serves both shapes.
    if (value.isObject())
        elements.append(value);
    else if (LSPJson::isListOfObjects(value))
        elements = value.toArray();
    const LSPDecodingText decodingText(text);
    QList<LSPLocation> locations;
    for (const QJsonValueConstRef element : std::as_const(elements)) {
        const QJsonObject object = element.toObject();
        auto uri = LSPJson::string(object, u"uri");
        if (!uri)
            uri = LSPJson::string(object, u"targetUri");
        const auto url = uri ? LSPJson::url(*uri) : std::nullopt;
        if (!url)
            continue;
        QJsonValue span;
        // The first key present wins, even if its value turns out to be unusable. For a link the
        // selection range comes before the full target range, so the result points at the symbol's
        // name rather than at its whole body.
        for (const auto key : {u"range", u"targetSelectionRange", u"targetRange"}) {
            if (object.contains(key)) {
                span = object.value(key);
                break;
            }
        }
        // An element without a range is still passed on, with an undefined span; only a missing or
        // unusable URL drops it.
        locations.append(decodingText.location(*url, span, fallbackURL));
    }
    return locations;
}

// The range is optional in the result: if it is absent or can't be resolved, the hover is still
// returned with its text.
std::optional<LSPHover> LanguageServerClient::decodeHover(const QJsonValue& value, const QString& text)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue contents = object.value(u"contents");
    QString hoverText;
    if (contents.isArray()) {
        QStringList pieces;
        for (const QJsonValueConstRef element : contents.toArray()) {
            if (element.isString() || element.isObject()) {
                if (const auto piece = stringValue(element))
                    pieces.append(*piece);
            }
        }
        // A blank line separates the pieces: "int x" and {"value": "Width"} become "int x", an
        // empty line, then "Width".
        hoverText = pieces.join(QStringLiteral("\n\n"));
    } else if (const auto single = stringValue(contents)) {
        hoverText = *single;
    }
    if (hoverText.isEmpty())
        return std::nullopt;
    return LSPHover{hoverText, decodeRange(object.value(u"range"), text)};
}

// Servers answer with a bare list or with an object holding "items"; both are reduced to one array
// first. An item without a label is skipped, as the label is the last resort for the text to
// insert.
QList<LSPCompletionItem> LanguageServerClient::decodeCompletion(const QJsonValue& value, const QString& text)
{
    QJsonArray items;
    if (value.isObject() && LSPJson::isListOfObjects(value.toObject().value(u"items")))
        items = value.toObject().value(u"items").toArray();
    else if (LSPJson::isListOfObjects(value))
        items = value.toArray();
    const LSPDecodingText decodingText(text);
    QList<LSPCompletionItem> result;
    for (const QJsonValueConstRef element : std::as_const(items)) {
        const QJsonObject object = element.toObject();
        const auto label = LSPJson::string(object, u"label");
        if (!label)
            continue;
        LSPCompletionItem item;
        item.label = *label;
        const auto insertText = LSPJson::string(object, u"insertText");
        if (const auto textEdit = LSPJson::object(object, u"textEdit")) {
            // The text to insert is looked for in the edit's newText, then insertText, then the
            // label. With the label "size()" and insertText "size", an edit lacking newText
            // inserts "size".
            item.insertText = LSPJson::string(*textEdit, u"newText").value_or(insertText.value_or(*label));
            item.textEditRange = decodingText.range(textEdit->value(u"range"));
        } else {
            item.insertText = insertText.value_or(*label);
        }
        item.detail = LSPJson::string(object, u"detail");
        item.kind = LSPJson::integer(object, u"kind");
        result.append(std::move(item));
    }
    return result;
}

// Needs no document text: parameter offsets count within the signature's own label. An empty
// signature list gives nullopt, so a returned value holds at least one signature.
std::optional<LSPSignatureHelp> LanguageServerClient::decodeSignatureHelp(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue signatures = object.value(u"signatures");
    if (!LSPJson::isListOfObjects(signatures) || signatures.toArray().isEmpty())
        return std::nullopt;
    LSPSignatureHelp help;
    for (const QJsonValueConstRef element : signatures.toArray()) {
        const QJsonObject signatureObject = element.toObject();
        LSPSignatureInformation signature;
        // A signature without a label is kept with an empty one, because leaving it out would
        // shift the entries that activeSignature indexes.
        signature.label = LSPJson::string(signatureObject, u"label").value_or(QString());
        signature.documentation = stringValue(signatureObject.value(u"documentation"));
        const QJsonValue parameters = signatureObject.value(u"parameters");
        if (LSPJson::isListOfObjects(parameters)) {
            for (const QJsonValueConstRef parameter : parameters.toArray()) {
                const QJsonValue label = parameter.toObject().value(u"label");
                QString parameterText;
                if (label.isString()) {
                    parameterText = label.toString();
                } else if (label.isArray() && label.toArray().size() == 2) {
                    // A label may be a pair of offsets into the signature label, the end
                    // exclusive: [2, 7] in "f(int a)" gives "int a".
                    const auto from = LSPJson::integer(label.toArray().at(0));
                    const auto to = LSPJson::integer(label.toArray().at(1));
                    if (from && to) {
                        const qint64 length = signature.label.size();
                        const qint64 start = std::clamp<qint64>(*from, 0, length);
                        // The lower bound is the clamped start, so reversed offsets give an empty
                        // string instead of a negative length: [6, 2] becomes 6 to 6, and [6, 20]
                        // in a label of 8 becomes 6 to 8.
                        const qint64 end = std::clamp<qint64>(*to, start, length);
                        parameterText = signature.label.mid(start, end - start);
                    }
                }
                // Appended even when empty, so that the positions still match activeParameter.
                signature.parameters.append(parameterText);
            }
        }
        help.signatures.append(std::move(signature));
    }
    help.activeSignature = LSPJson::integer(object, u"activeSignature").value_or(0);
    help.activeParameter = LSPJson::integer(object, u"activeParameter").value_or(0);
    return help;
}

// Range and message are required, and a diagnostic lacking either is dropped. A missing severity
// counts as 1.
QList<LSPDiagnostic> LanguageServerClient::decodeDiagnostics(const QJsonValue& value, const Platform::TextRope& text)
{
    QList<LSPDiagnostic> diagnostics;
    if (!LSPJson::isListOfObjects(value))
        return diagnostics;
    const LSPDecodingText decodingText(text);
    for (const QJsonValueConstRef element : value.toArray()) {
        const QJsonObject object = element.toObject();
        const auto range = decodingText.range(object.value(u"range"));
        const auto message = LSPJson::string(object, u"message");
        if (!range || !message)
            continue;
        // The server's whole object is kept beside the decoded members, because requestCodeActions
        // sends it back.
        diagnostics.append({*range, LSPJson::integer(object, u"severity").value_or(1), *message, object});
    }
    return diagnostics;
}
