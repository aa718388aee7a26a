// Decoding of symbols, call hierarchy, code actions, code lenses and inlay hints.
#include "LanguageServerClient.h"

#include "LSPDecodingText.h"
#include "LSPJson.h"
#include "WorkspaceEditApplier.h"

using Platform::TextRange;

namespace {

// Decodes a JSON list one element at a time, in order. An element whose decoder returns nullopt is
// dropped, so one malformed entry doesn't cost the rest. A value that isListOfObjects rejects
// gives an empty list, which callers can't tell from a list with nothing usable in it.
template <typename T, typename Decode>
QList<T> decodeList(const QJsonValue& value, Decode decode)
{
    QList<T> result;
    if (!LSPJson::isListOfObjects(value))
        return result;
    for (const QJsonValueConstRef element : value.toArray()) {
        if (auto decoded = decode(element.toObject()))
            result.append(std::move(*decoded));
    }
    return result;
}

// A command object; without a title of its own it takes `fallbackTitle`.
std::optional<LSPCommand> decodeCommand(const QJsonValue& value, const QString& fallbackTitle)
{
    // An absent key reads as an undefined value, which is no object either, so callers can pass
    // object.value() without checking first.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto command = LSPJson::string(object, u"command");
    if (!command)
        return std::nullopt;
    const QJsonValue arguments = object.value(u"arguments");
    // Arguments that are missing or not an array become an empty array; they don't invalidate the
    // command.
    return LSPCommand{LSPJson::string(object, u"title").value_or(fallbackTitle), *command,
                      arguments.isArray() ? arguments.toArray() : QJsonArray()};
}

// Keeps an absent key apart from an explicit null: {"data": null} gives an optional holding a null
// value, {} gives nullopt.
std::optional<QJsonValue> member(const QJsonObject& object, QStringView key)
{
    return object.contains(key) ? std::optional(object.value(key)) : std::nullopt;
}

// Accepts both symbol shapes of the protocol: the nested one with range, selectionRange and
// children, and the flat one with a location. Only the name is required; a range that can't be
// resolved falls back instead of dropping the symbol. Calls itself through decodeList for
// children.
std::optional<LSPDocumentSymbol> decodeSymbol(const QJsonObject& object, const LSPDecodingText& text)
{
    const auto name = LSPJson::string(object, u"name");
    if (!name)
        return std::nullopt;
    LSPDocumentSymbol symbol;
    symbol.name = *name;
    const QJsonValue span = object.value(u"range").isObject() ? object.value(u"range") : QJsonValue();
    // Without a selectionRange object the whole range stands in for it, so the start used below
    // still comes from the symbol's own span.
    const QJsonValue selectionSpan = object.value(u"selectionRange").isObject() ? object.value(u"selectionRange") : span;
    symbol.range = text.range(span).value_or(TextRange{0, 0});
    symbol.selectionRange = text.range(selectionSpan).value_or(symbol.range);
    // An empty selection is replaced by the word range at its start. The start is decoded from the
    // JSON again because symbol.selectionRange may be the 0, 0 fallback, which says nothing about
    // the real position. If the start has no offset in the text, the empty range stays.
    if (symbol.selectionRange.isEmpty()) {
        const auto start = LanguageServerClient::decodePosition(selectionSpan.toObject().value(u"start"));
        const auto offset = start ? text.offset(*start) : std::nullopt;
        if (offset)
            symbol.selectionRange = WorkspaceEditApplier::wordRange(*offset, text.text());
    }
    const auto location = LSPJson::object(object, u"location");
    // In the flat shape the location's range overrides both ranges computed above, including a
    // word range. If it can't be converted, those earlier values remain. Children are not read on
    // this path.
    if (location && location->value(u"range").isObject()) {
        if (const auto range = text.range(location->value(u"range"))) {
            symbol.range = *range;
            symbol.selectionRange = *range;
        }
        symbol.detail = LSPJson::string(object, u"containerName");
    } else {
        // A child without a name is dropped together with its own children, since decodeSymbol
        // returns before reaching them.
        symbol.children = decodeList<LSPDocumentSymbol>(object.value(u"children"),
                                                        [&](const QJsonObject& child) { return decodeSymbol(child, text); });
        symbol.detail = LSPJson::string(object, u"detail");
    }
    symbol.kind = LSPJson::integer(object, u"kind");
    return symbol;
}

// An item needs a name and a URI that parses; everything else is optional. Used both for plain
// item lists and for the items wrapped in call entries.
std::optional<LSPCallHierarchyItem> decodeCallItem(const QJsonObject& object, const LSPDecodingText& text)
{
    const auto name = LSPJson::string(object, u"name");
    const auto uri = LSPJson::string(object, u"uri");
    const auto url = uri ? LSPJson::url(*uri) : std::nullopt;
    if (!name || !url)
        return std::nullopt;
    // The selection range is preferred because it covers the name, while the full range can span
    // the whole body.
    const QJsonValue span = object.value(u"selectionRange").isObject() ? object.value(u"selectionRange")
                                                                       : object.value(u"range");
    LSPCallHierarchyItem item;
    item.name = *name;
    item.kind = LSPJson::integer(object, u"kind");
    item.detail = LSPJson::string(object, u"detail");
    item.location.url = *url;
    item.location.range = text.range(span).value_or(TextRange{0, 0});
    // The start and end positions are read from the JSON alone, so they keep the server's line and
    // column even when the offset range above fell back to 0, 0. A missing start becomes a default
    // position, a missing end stays unset.
    item.location.start = LanguageServerClient::decodePosition(span.toObject().value(u"start")).value_or(LSPPosition{});
    item.location.end = LanguageServerClient::decodePosition(span.toObject().value(u"end"));
    // The protocol's incoming and outgoing call requests take the item back, so the object is kept
    // whole, with the fields not decoded here.
    item.raw = object;
    return item;
}

// A code action answer may mix bare commands with full actions. The two are told apart by the type
// of "command": a string in a bare command, an object in an action. Only the title is required.
std::optional<LSPCodeAction> decodeAction(const QJsonObject& object, const QString& text)
{
    const auto title = LSPJson::string(object, u"title");
    if (!title)
        return std::nullopt;
    LSPCodeAction action;
    action.title = *title;
    action.kind = LSPJson::string(object, u"kind");
    if (object.value(u"edit").isObject())
        action.edit = LanguageServerClient::decodeWorkspaceEdit(object.value(u"edit"), text);
    // A bare Command entry carries its identifier and arguments at the top level.
    if (const QJsonValue command = object.value(u"command"); command.isString()) {
        const QJsonValue arguments = object.value(u"arguments");
        action.command = LSPCommand{*title, command.toString(), arguments.isArray() ? arguments.toArray() : QJsonArray()};
    } else {
        // An action may carry just an edit, so a missing command leaves this unset and the action
        // is still kept. A nested command without a title takes the action's.
        action.command = decodeCommand(command, *title);
    }
    action.data = member(object, u"data");
    action.raw = object;
    return action;
}

// A lens has no place to appear without its range, so a range that is missing or can't be
// converted drops it. A missing command doesn't: the protocol lets a lens arrive without one and
// be resolved later, for which data and raw are kept.
std::optional<LSPCodeLens> decodeLens(const QJsonObject& object, const LSPDecodingText& text)
{
    if (!object.value(u"range").isObject())
        return std::nullopt;
    const auto range = text.range(object.value(u"range"));
    if (!range)
        return std::nullopt;
    LSPCodeLens lens;
    lens.range = *range;
    const QJsonValue command = object.value(u"command");
    // A command without a title shows its identifier: {"command": "run.test"} gets the title
    // "run.test". The empty fallback is never used, since decodeCommand rejects a non-object
    // first.
    lens.command = decodeCommand(command, command.isObject() ? command.toObject().value(u"command").toString() : QString());
    lens.data = member(object, u"data");
    lens.raw = object;
    return lens;
}

} // namespace

// Looks for the place under location first, then under targetUri. A symbol with neither is kept
// with a default location, so callers must allow for that.
QList<LSPWorkspaceSymbol> LanguageServerClient::decodeWorkspaceSymbols(const QJsonValue& value, const QString& text,
                                                                       const QUrl& currentURL)
{
    const LSPDecodingText decodingText(text);
    return decodeList<LSPWorkspaceSymbol>(value, [&](const QJsonObject& object) -> std::optional<LSPWorkspaceSymbol> {
        const auto name = LSPJson::string(object, u"name");
        if (!name)
            return std::nullopt;
        LSPWorkspaceSymbol symbol;
        symbol.name = *name;
        symbol.kind = LSPJson::integer(object, u"kind");
        symbol.containerName = LSPJson::string(object, u"containerName");

        const auto location = LSPJson::object(object, u"location");
        const auto uri = location ? LSPJson::string(*location, u"uri") : std::nullopt;
        if (const auto url = uri ? LSPJson::url(*uri) : std::nullopt) {
            // Dereferencing location is valid here: url is only set when uri is, and uri only when
            // location is.
            const QJsonValue span = location->value(u"range").isObject() ? location->value(u"range") : QJsonValue();
            symbol.location = decodingText.location(*url, span, currentURL);
        } else {
            const auto targetUri = LSPJson::string(object, u"targetUri");
            if (const auto targetURL = targetUri ? LSPJson::url(*targetUri) : std::nullopt) {
                // The narrower targetSelectionRange wins over targetRange; with neither, a null
                // span is passed on and just the URL is known.
                const QJsonValue span = object.value(u"targetSelectionRange").isObject()
                                            ? object.value(u"targetSelectionRange")
                                            : (object.value(u"targetRange").isObject() ? object.value(u"targetRange")
                                                                                       : QJsonValue());
                symbol.location = decodingText.location(*targetURL, span, currentURL);
            }
        }
        return symbol;
    });
}

QList<LSPDocumentSymbol> LanguageServerClient::decodeDocumentSymbols(const QJsonValue& value, const QString& text)
{
    const LSPDecodingText decodingText(text);
    // The lambda holds references to locals, which is fine because decodeList runs it before
    // returning and doesn't store it.
    return decodeList<LSPDocumentSymbol>(value, [&](const QJsonObject& object) { return decodeSymbol(object, decodingText); });
}

std::optional<LSPDocumentSymbol> LanguageServerClient::decodeDocumentSymbol(const QJsonObject& object, const QString& text)
{
    // The temporary decoding text lives until the call returns, which covers the recursion into
    // children.
    return decodeSymbol(object, LSPDecodingText(text));
}

QList<LSPCallHierarchyItem> LanguageServerClient::decodeCallHierarchyItems(const QJsonValue& value, const QString& text)
{
    const LSPDecodingText decodingText(text);
    return decodeList<LSPCallHierarchyItem>(value, [&](const QJsonObject& object) { return decodeCallItem(object, decodingText); });
}

// Each entry wraps its item under `key`, which in the protocol is "from" for incoming calls and
// "to" for outgoing ones. Entries with no object there are dropped, and the call ranges beside the
// item are not carried over.
QList<LSPCallHierarchyItem> LanguageServerClient::decodeCallHierarchyCalls(const QJsonValue& value, const QString& key,
                                                                           const QString& text)
{
    const LSPDecodingText decodingText(text);
    return decodeList<LSPCallHierarchyItem>(value, [&](const QJsonObject& call) -> std::optional<LSPCallHierarchyItem> {
        const auto item = LSPJson::object(call, key);
        return item ? decodeCallItem(*item, decodingText) : std::nullopt;
    });
}

std::optional<LSPCallHierarchyItem> LanguageServerClient::decodeCallHierarchyItem(const QJsonObject& object,
                                                                                  const QString& text)
{
    return decodeCallItem(object, LSPDecodingText(text));
}

QList<LSPCodeAction> LanguageServerClient::decodeCodeActions(const QJsonValue& value, const QString& text)
{
    // The plain text is passed through because decodeWorkspaceEdit takes it in that form.
    return decodeList<LSPCodeAction>(value, [&](const QJsonObject& object) { return decodeAction(object, text); });
}

std::optional<LSPCodeAction> LanguageServerClient::decodeCodeAction(const QJsonObject& object, const QString& text)
{
    return decodeAction(object, text);
}

QList<LSPCodeLens> LanguageServerClient::decodeCodeLenses(const QJsonValue& value, const QString& text)
{
    const LSPDecodingText decodingText(text);
    return decodeList<LSPCodeLens>(value, [&](const QJsonObject& object) { return decodeLens(object, decodingText); });
}

std::optional<LSPCodeLens> LanguageServerClient::decodeCodeLens(const QJsonObject& object, const QString& text)
{
    return decodeLens(object, LSPDecodingText(text));
}

namespace {

// One decoding text for the whole answer: its line index is built (or looked up
// in the rope) once, however many hints the answer holds.
QList<LSPInlayHint> decodeHints(const QJsonValue& value, const LSPDecodingText& text)
{
    return decodeList<LSPInlayHint>(value, [&](const QJsonObject& object) -> std::optional<LSPInlayHint> {
        const auto position = LanguageServerClient::decodePosition(object.value(u"position"));
        const auto offset = position ? text.offset(*position) : std::nullopt;
        // A hint is anchored at a single offset, so a position the text can't map drops it.
        if (!offset)
            return std::nullopt;
        LSPInlayHint hint;
        hint.position = *position;
        hint.offset = *offset;
        const QJsonValue label = object.value(u"label");
        if (label.isString()) {
            hint.label = label.toString();
        } else if (LSPJson::isListOfObjects(label)) {
            // A label in parts is joined into one string: [{"value": "x"}, {"value": ": Int"}]
            // becomes "x: Int". A part without a value adds nothing, and other fields of a part
            // are not kept.
            for (const QJsonValueConstRef part : label.toArray())
                hint.label += LSPJson::string(part.toObject(), u"value").value_or(QString());
        } else {
            return std::nullopt;
        }
        hint.kind = LSPJson::integer(object, u"kind");
        hint.paddingLeft = LSPJson::boolean(object, u"paddingLeft").value_or(false);
        hint.paddingRight = LSPJson::boolean(object, u"paddingRight").value_or(false);
        return hint;
    });
}

} // namespace

QList<LSPInlayHint> LanguageServerClient::decodeInlayHints(const QJsonValue& value, const QString& text)
{
    return decodeHints(value, LSPDecodingText(text));
}

// Takes the rope directly, so the caller needn't flatten it into a string first.
QList<LSPInlayHint> LanguageServerClient::decodeInlayHints(const QJsonValue& value, const Platform::TextRope& text)
{
    return decodeHints(value, LSPDecodingText(text));
}
