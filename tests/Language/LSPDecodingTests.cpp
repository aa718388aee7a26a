/*
 * Decodes hand-written JSON answers with the static decoders of LanguageServerClient and compares
 * the records that come out. Each test builds its JSON from strings and range() pieces, passes it
 * through js() or json(), and hands the decoder the document text, because LSP counts in lines and
 * characters while the records hold UTF-16 offsets and lengths. Two rules run through the tests: a
 * position past its line's end is pulled back, and a line that does not exist is refused.
 * WorkspaceEditApplier serves as the reference where offsets are checked one position at a time.
 */
#include "LanguageTestSupport.h"

#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/WorkspaceEditApplier.h>

#include <gtest/gtest.h>

using Platform::TextRange;

namespace {

// Must equal the URL a decoder reads back from the JSON, since the tests look up editsByURL with
// it and pass it to say which file the text belongs to.
const QUrl documentURL(QStringLiteral("file:///tmp/Greeter.swift"));
// "struct " takes 7 units, so "Greeter" covers 7 to 14. That is why range(0, 7, 0, 14) comes out
// as TextRange{7, 7} throughout, the second number being a length.
const QString greeterText = QStringLiteral("struct Greeter {}\n");

// Lets JSON composed at run time go where json() takes a C string. The temporary UTF-8 bytes live
// until the return expression ends, so the pointer holds for the whole call.
QJsonValue js(const QString& text)
{
    return json(text.toUtf8().constData());
}

} // namespace

TEST(LSPDecoding, RangesAreValidatedAndClamped)
{
    const QString text = QStringLiteral("ab\ncd\n");  // lines start at 0, 3, 6
    // An expected nullopt means the range as a whole is refused, which is different from an empty
    // range at some offset.
    struct Case {
        QString json;
        std::optional<TextRange> expected;
    };
    // For range(0, 5, 1, 2), character 5 is past "ab" and becomes offset 2, the end is 3 + 2 = 5,
    // and the length is 3. A negative line refuses the range, but a negative character counts as
    // 0. Numbers that are fractions or strings are refused too, not rounded or converted.
    const Case cases[] = {
        {range(0, 1, 1, 1), TextRange{1, 3}},
        {range(0, 5, 1, 2), TextRange{2, 3}},       // a start past its line stands for the line's end
        {range(2, 0, 2, 0), TextRange{6, 0}},       // the empty last line exists
        {range(-1, 0, 0, 0), std::nullopt},
        {range(0, 0, 3, 0), std::nullopt},          // no such line
        {range(1, 2, 0, 0), TextRange{5, 0}},       // ends before it starts: empty at the start
        {range(1, 50, 1, 60), TextRange{5, 0}},     // both past the line: at its end, not on the next
        {range(0, 1, 0, 9), TextRange{1, 1}},
        {range(0, -4, 0, 1), TextRange{0, 1}},
        {QStringLiteral(R"({"start":{"line":0,"character":0}})"), std::nullopt},
        {QStringLiteral(R"({"start":{"line":0.5,"character":0},"end":{"line":0,"character":0}})"), std::nullopt},
        {QStringLiteral(R"({"start":{"line":"0","character":0},"end":{"line":0,"character":0}})"), std::nullopt},
        {QStringLiteral("null"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageServerClient::decodeRange(js(c.json), text), c.expected) << qPrintable(c.json);
}

// Diagnostics are placed through the rope's line index, everything else through
// a string's line starts: both must agree, across chunk boundaries too.
TEST(LSPDecoding, DiagnosticsArePlacedAsRangesAre)
{
    QString manyChunks;
    for (int line = 0; line < 4000; ++line)
        manyChunks += QStringLiteral("line %1\r\n").arg(line);
    const QString texts[] = {QStringLiteral("ab\ncd\n"), QStringLiteral("a\r\n\r\nb"), QString(), manyChunks};
    // Not every range fits every text: range(3, 0, 4, 0) is refused in the short ones and valid in
    // the long one. The test compares the two paths and needs no offsets of its own.
    const QString ranges[] = {
        range(0, 1, 1, 1),       range(0, 5, 1, 2),         range(2, 0, 2, 0),    range(1, 50, 1, 60),
        range(0, -4, 0, 1),      range(1, 2, 0, 0),         range(-1, 0, 0, 0),   range(3, 0, 4, 0),
        range(1234, 3, 2817, 9), range(3999, 0, 4000, 0),   range(4000, 0, 4000, 2), range(4001, 0, 4001, 0),
    };
    for (const QString& text : texts) {
        const Platform::TextRope rope(text);
        for (const QString& r : ranges) {
            // The string path gives the expected value, so a mistake shared by both paths would
            // show up in RangesAreValidatedAndClamped, not here.
            const std::optional<TextRange> expected = LanguageServerClient::decodeRange(js(r), text);
            const QString diagnostic = QStringLiteral(R"([{"range":%1,"severity":2,"message":"m"}])").arg(r);
            const QList<LSPDiagnostic> decoded = LanguageServerClient::decodeDiagnostics(js(diagnostic), rope);
            // A diagnostic with a refused range is dropped from the list. The assertion is fatal
            // because front() below must not run on an empty list.
            ASSERT_EQ(decoded.size(), expected ? 1 : 0) << qPrintable(r) << " in " << text.size() << " units";
            if (expected) {
                EXPECT_EQ(decoded.front().range, *expected) << qPrintable(r) << " in " << text.size() << " units";
            }
        }
    }
}

TEST(LSPDecoding, StringValuesAndHover)
{
    // Two shapes give text: a bare string, and an object whose "value" is a string. A number under
    // "value" gives nothing and is not turned into "3".
    EXPECT_EQ(LanguageServerClient::stringValue(json(R"("x")")), QStringLiteral("x"));
    EXPECT_EQ(LanguageServerClient::stringValue(json(R"({"kind":"markdown","value":"y"})")), QStringLiteral("y"));
    EXPECT_FALSE(LanguageServerClient::stringValue(json("null")));
    EXPECT_FALSE(LanguageServerClient::stringValue(json(R"({"value":3})")));

    // The contents list mixes a string, a language block and a number. Unlike the lists of edits
    // and actions further down, one unusable part does not spoil the rest: the 3 is skipped and
    // the others are joined by a blank line.
    const auto hover = LanguageServerClient::decodeHover(
        js(QStringLiteral(R"({"contents":["plain",{"language":"swift","value":"code"},3],"range":%1})").arg(range(0, 7, 0, 14))),
        greeterText);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->text, QStringLiteral("plain\n\ncode"));
    EXPECT_EQ(hover->range, (TextRange{7, 7}));
    // A hover without text is no hover, whether the text is empty or no part of the list could be
    // used.
    EXPECT_FALSE(LanguageServerClient::decodeHover(json(R"({"contents":""})"), greeterText));
    EXPECT_FALSE(LanguageServerClient::decodeHover(json(R"({"contents":[1,null]})"), greeterText));
    EXPECT_FALSE(LanguageServerClient::decodeHover(json("undefined"), greeterText));
}

TEST(LSPDecoding, EditsAndWorkspaceEdits)
{
    // Replaces "Greeter" with "Person". The same piece is used below as a plain edit list, under
    // "changes" and under "documentChanges".
    const QString edit = QStringLiteral(R"({"range":%1,"newText":"Person"})").arg(range(0, 7, 0, 14));
    const QList<LSPTextEdit> edits = LanguageServerClient::decodeTextEdits(js(QLatin1Char('[') + edit + QLatin1Char(']')), greeterText);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].newText, QStringLiteral("Person"));
    EXPECT_EQ(edits[0].start.character, 7);
    EXPECT_TRUE(LanguageServerClient::decodeTextEdits(js(QLatin1Char('[') + edit + QStringLiteral(",null]")), greeterText).isEmpty())
        << "a list with a null is not a list of objects";

    const QString uri = documentURL.toString();
    const auto rename = LanguageServerClient::decodeWorkspaceEdit(
        js(QStringLiteral(R"({"changes":{"%1":[%2]}})").arg(uri, edit)), greeterText);
    ASSERT_TRUE(rename);
    ASSERT_EQ(rename->editsByURL.value(documentURL).size(), 1);
    // Runs decoding and applying together: units 7 to 14 are replaced, and the text on both sides,
    // final line break included, stays.
    EXPECT_EQ(WorkspaceEditApplier::apply(rename->editsByURL.value(documentURL), greeterText),
              QStringLiteral("struct Person {}\n"));

    // "changes" first, then "documentChanges", for the same file; file operations are only marked.
    const QString second = QStringLiteral(R"({"range":%1,"newText":"X"})").arg(range(0, 0, 0, 6));
    // The several-argument arg() fills both %1 places with the URI in one pass, so nothing inside
    // an inserted piece is taken for a placeholder.
    const auto both = LanguageServerClient::decodeWorkspaceEdit(
        js(QStringLiteral(R"({"changes":{"%1":[%2]},"documentChanges":[{"kind":"create","uri":"file:///new"},{"textDocument":{"uri":"%1","version":2},"edits":[%3]}]})")
               .arg(uri, edit, second)),
        greeterText);
    ASSERT_TRUE(both);
    // Both members name the same file, so their edits land in one list under one key. The order
    // shows which member was read first.
    ASSERT_EQ(both->editsByURL.value(documentURL).size(), 2);
    EXPECT_EQ(both->editsByURL.value(documentURL)[0].newText, QStringLiteral("Person"));
    EXPECT_EQ(both->editsByURL.value(documentURL)[1].newText, QStringLiteral("X"));

    EXPECT_FALSE(rename->hasFileOperations);
    EXPECT_TRUE(both->hasFileOperations);
    // File operations alone still make an edit, so that it is refused as a whole, not read as nothing.
    const auto onlyCreate = LanguageServerClient::decodeWorkspaceEdit(
        json(R"({"documentChanges":[{"kind":"create","uri":"file:///new"}]})"), greeterText);
    ASSERT_TRUE(onlyCreate);
    EXPECT_TRUE(onlyCreate->hasFileOperations);
    // With no entry here a caller that looks at editsByURL alone sees nothing to do, so it has to
    // check hasFileOperations as well.
    EXPECT_TRUE(onlyCreate->editsByURL.isEmpty());
    // A "changes" member with one bad value is ignored whole.
    EXPECT_FALSE(LanguageServerClient::decodeWorkspaceEdit(
        js(QStringLiteral(R"({"changes":{"%1":[%2],"file:///b":5}})").arg(uri, edit)), greeterText));
}

TEST(LSPDecoding, Locations)
{
    const QString uri = documentURL.toString();
    // A server may answer with one location instead of a list. It gives a list of one, and the URL
    // passed last tells the decoder that greeterText is this location's file.
    const auto single = LanguageServerClient::decodeLocations(
        js(QStringLiteral(R"({"uri":"%1","range":%2})").arg(uri, range(0, 7, 0, 14))), greeterText, documentURL);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].range, (TextRange{7, 7}));
    ASSERT_TRUE(single[0].end);

    // The two ranges differ so that the test shows which one wins: the start comes out as 3:4 from
    // targetSelectionRange, not 0:0 from targetRange.
    const auto link = LanguageServerClient::decodeLocations(
        js(QStringLiteral(R"([{"targetUri":"file:///other.swift","targetSelectionRange":%1,"targetRange":%2}])")
               .arg(range(3, 4, 3, 9), range(0, 0, 9, 0))),
        greeterText, documentURL);
    ASSERT_EQ(link.size(), 1);
    EXPECT_EQ(link[0].range, (TextRange{0, 0})) << "another file is not placed in this text";
    EXPECT_EQ(link[0].start.line, 3);
    EXPECT_EQ(link[0].start.character, 4);

    EXPECT_TRUE(LanguageServerClient::decodeLocations(json("null"), greeterText, documentURL).isEmpty());
    const auto noSpan = LanguageServerClient::decodeLocations(js(QStringLiteral(R"({"uri":"%1","range":7})").arg(uri)),
                                                              greeterText, documentURL);
    ASSERT_EQ(noSpan.size(), 1);
    EXPECT_FALSE(noSpan[0].end);
    EXPECT_EQ(noSpan[0].start.line, 0);
}

TEST(LSPDecoding, CompletionAndSignatureHelp)
{
    // Five entries, of which the last has no label and is dropped. "c" carries insert and replace
    // objects without positions, "e" a plain range over "struct".
    const QString items = QStringLiteral(
        R"([{"label":"a"},{"label":"b","insertText":"bee","detail":"d","kind":3},)"
        R"({"label":"c","textEdit":{"newText":"sea","insert":{},"replace":{}}},{"label":"e","textEdit":{"newText":"E","range":%1}},{"kind":1}])")
                              .arg(range(0, 0, 0, 6));
    // Completion comes either as a bare list or as an object holding it under "items". Both must
    // decode to the same entries.
    for (const QString& answer : {items, QStringLiteral(R"({"isIncomplete":true,"items":%1})").arg(items)}) {
        const QList<LSPCompletionItem> decoded = LanguageServerClient::decodeCompletion(js(answer), greeterText);
        ASSERT_EQ(decoded.size(), 4);
        // The text to insert is the label when nothing else is given, as for "a". "b" takes its
        // insertText and "c" the newText of its edit.
        EXPECT_EQ(decoded[0].insertText, QStringLiteral("a"));
        EXPECT_EQ(decoded[1].insertText, QStringLiteral("bee"));
        EXPECT_EQ(decoded[1].kind, 3);
        EXPECT_EQ(decoded[2].insertText, QStringLiteral("sea"));
        // The empty insert and replace objects give no range, yet the item and its text are kept.
        EXPECT_FALSE(decoded[2].textEditRange);
        EXPECT_EQ(decoded[3].textEditRange, (TextRange{0, 6}));
    }

    // The raw strings use the delimiter J because the JSON itself contains )" after "Int", which
    // would end a plain raw string there.
    const auto help = LanguageServerClient::decodeSignatureHelp(json(
        R"J({"signatures":[{"label":"greet(name: String, count: Int)","documentation":{"kind":"markdown","value":"Greets a person."},)J"
        R"J("parameters":[{"label":"name: String"},{"label":[6,23]},{"label":[30,2]},{}]}],"activeSignature":0,"activeParameter":1})J"));
    ASSERT_TRUE(help);
    ASSERT_EQ(help->signatures.size(), 1);
    const LSPSignatureInformation& signature = help->signatures[0];
    EXPECT_EQ(signature.documentation, QStringLiteral("Greets a person."));
    // A parameter label may be a pair of offsets into the signature's label: [6,23] skips "greet("
    // and takes 17 units, "name: String, cou". The reversed pair and the missing label become
    // empty strings and are not removed, so activeParameter still counts to the right entry.
    EXPECT_EQ(signature.parameters, (QList<QString>{QStringLiteral("name: String"), QStringLiteral("name: String, cou"),
                                                    QString(), QString()}));
    EXPECT_TRUE(help->displayText().contains(QStringLiteral("greet(")));
    EXPECT_TRUE(help->displayText().contains(QStringLiteral("Greets a person.")));
    EXPECT_FALSE(LanguageServerClient::decodeSignatureHelp(json(R"({"signatures":[]})")));
}

TEST(LSPDecoding, SignatureDisplayText)
{
    // Built by hand, so that displayText() meets indexes outside its lists.
    LSPSignatureHelp help;
    help.signatures = {{QStringLiteral("one()"), std::nullopt, {}},
                       {QStringLiteral("two(a)"), QStringLiteral(""), {QStringLiteral("a")}}};
    // There are two signatures, so 7 is pulled back to index 1. The same clamping turns -1 into 0
    // below.
    help.activeSignature = 7;
    help.activeParameter = 0;
    EXPECT_TRUE(help.displayText().startsWith(QStringLiteral("two(a)\n\n"))) << "past the end shows the last";
    EXPECT_TRUE(help.displayText().endsWith(QStringLiteral(": a"))) << "an empty documentation adds nothing";
    help.activeSignature = -1;
    // activeParameter is still 0, but "one()" has no parameters, so the label stands alone.
    EXPECT_EQ(help.displayText(), QStringLiteral("one()"));
    help.activeSignature = 1;
    // Unlike the signature index, a parameter index past the end is not pulled back: "two(a)" has
    // one parameter, so index 1 adds no parameter line.
    help.activeParameter = 1;
    EXPECT_EQ(help.displayText(), QStringLiteral("two(a)"));
    EXPECT_TRUE(LSPSignatureHelp{}.displayText().isEmpty());
}

TEST(LSPDecoding, SymbolsAndCallHierarchy)
{
    const QString uri = documentURL.toString();
    // Four entries: one in this document, one in another file, one without a location and one
    // without a name. The nameless one is dropped, and a missing location is allowed.
    const auto workspace = LanguageServerClient::decodeWorkspaceSymbols(
        js(QStringLiteral(R"([{"name":"Greeter","kind":5,"containerName":"Demo","location":{"uri":"%1","range":%2}},)"
                          R"({"name":"Elsewhere","location":{"uri":"file:///b.swift","range":%2}},{"name":"Nowhere"},{"kind":5}])")
               .arg(uri, range(0, 7, 0, 14))),
        greeterText, documentURL);
    ASSERT_EQ(workspace.size(), 3);
    EXPECT_EQ(workspace[0].location->range, (TextRange{7, 7}));
    EXPECT_EQ(workspace[0].containerName, QStringLiteral("Demo"));
    // Same range as the first symbol, but its file is not the one the text belongs to, so it gets
    // no offsets and keeps line and character.
    EXPECT_EQ(workspace[1].location->range, (TextRange{0, 0}));
    EXPECT_EQ(workspace[1].location->start.character, 7);
    EXPECT_FALSE(workspace[2].location);

    // The child's selection range is empty at character 10, and a second child has no name.
    // Dropping that one leaves its parent and sibling in place.
    const auto nested = LanguageServerClient::decodeDocumentSymbols(
        js(QStringLiteral(R"([{"name":"Greeter","kind":5,"range":%1,"selectionRange":%2,"children":[{"name":"greet","kind":6,"range":%3,"selectionRange":%4},{"kind":6}]}])")
               .arg(range(0, 0, 0, 17), range(0, 7, 0, 14), range(0, 15, 0, 17), range(0, 10, 0, 10))),
        greeterText);
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0].selectionRange, (TextRange{7, 7}));
    ASSERT_EQ(nested[0].children.size(), 1);
    EXPECT_EQ(nested[0].children[0].name, QStringLiteral("greet"));
    // Offset 10 lies inside "Greeter", so the selection grows to units 7 to 14. This reaches
    // outside the child's own range, which is 15 to 17.
    EXPECT_EQ(nested[0].children[0].selectionRange, (TextRange{7, 7})) << "an empty selection widens to the word";

    // The older flat answer has a location instead of range and children. Its container name is
    // shown as the detail, and its range is placed in the given text although the URI is another
    // one: this decoder is told no document URL.
    const auto flat = LanguageServerClient::decodeDocumentSymbols(
        js(QStringLiteral(R"([{"name":"Greeter","kind":5,"containerName":"Demo","location":{"uri":"file:///x","range":%1}}])")
               .arg(range(0, 7, 0, 14))),
        greeterText);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0].detail, QStringLiteral("Demo"));
    EXPECT_EQ(flat[0].range, (TextRange{7, 7}));
    EXPECT_TRUE(flat[0].children.isEmpty());

    const QString item = QStringLiteral(R"({"name":"greet","kind":6,"detail":"d","uri":"%1","range":%2,"selectionRange":%3})")
                             .arg(uri, range(0, 0, 0, 17), range(0, 7, 0, 14));
    const auto items = LanguageServerClient::decodeCallHierarchyItems(js(QLatin1Char('[') + item + QLatin1Char(']')), greeterText);
    ASSERT_EQ(items.size(), 1);
    // The offsets come from selectionRange, the name itself, and not from range, which would give
    // {0, 17}.
    EXPECT_EQ(items[0].location.range, (TextRange{7, 7}));
    // The item is kept as the server sent it, since LSP wants it back in the requests for incoming
    // and outgoing calls.
    EXPECT_FALSE(items[0].raw.isEmpty());
    // Incoming calls name the other side "from", outgoing ones "to". The caller passes the key,
    // and an entry without it is left out. An empty fromRanges does not matter.
    const QJsonValue calls = js(QStringLiteral(R"([{"from":%1,"fromRanges":[]}])").arg(item));
    EXPECT_EQ(LanguageServerClient::decodeCallHierarchyCalls(calls, QStringLiteral("from"), greeterText).size(), 1);
    EXPECT_TRUE(LanguageServerClient::decodeCallHierarchyCalls(calls, QStringLiteral("to"), greeterText).isEmpty());
}

TEST(LSPDecoding, ActionsLensesAndHints)
{
    const QString uri = documentURL.toString();
    // Three shapes in one answer: an action with an edit, an action with a command object, and a
    // bare command, whose "command" is a string.
    const auto actions = LanguageServerClient::decodeCodeActions(
        js(QStringLiteral(R"([{"title":"Rename type","kind":"quickfix","edit":{"changes":{"%1":[{"range":%2,"newText":"Person"}]}}},)"
                          R"({"title":"Organize","command":{"command":"java.organize","arguments":[]},"data":null},)"
                          R"({"title":"Apply fix: insert ';'","command":"clangd.applyFix","arguments":[{"changes":{}}]}])")
               .arg(uri, range(0, 7, 0, 14))),
        greeterText);
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0].edit->editsByURL.value(documentURL)[0].newText, QStringLiteral("Person"));
    EXPECT_EQ(actions[1].command->command, QStringLiteral("java.organize"));
    // The command object has no title of its own and takes the action's.
    EXPECT_EQ(actions[1].command->title, QStringLiteral("Organize"));
    // An absent member and a null one must stay distinct, so data is an optional that can hold a
    // JSON null.
    ASSERT_TRUE(actions[1].data);
    EXPECT_TRUE(actions[1].data->isNull()) << "a null data member is kept";
    // A bare Command entry (what a server sends a client without code action
    // literals) runs its command.
    ASSERT_TRUE(actions[2].command);
    EXPECT_EQ(actions[2].command->command, QStringLiteral("clangd.applyFix"));
    EXPECT_EQ(actions[2].command->title, QStringLiteral("Apply fix: insert ';'"));
    // The argument looks like a workspace edit but stays an argument of the command, hence no edit
    // below.
    EXPECT_EQ(actions[2].command->arguments.size(), 1);
    EXPECT_FALSE(actions[2].edit);
    EXPECT_TRUE(LanguageServerClient::decodeCodeActions(json(R"([{"title":"a"},null])"), greeterText).isEmpty());

    const auto lenses = LanguageServerClient::decodeCodeLenses(
        js(QStringLiteral(R"([{"range":%1,"command":{"title":"Run","command":"test.run","arguments":[]}},{"range":%1,"command":{"command":"test.run"}},{"command":{"command":"x"}}])")
               .arg(range(0, 7, 0, 14))),
        greeterText);
    // The third lens has no range and is dropped, as there is no place to show it.
    ASSERT_EQ(lenses.size(), 2);
    EXPECT_EQ(lenses[0].command->title, QStringLiteral("Run"));
    // Without a title the command's name is shown, so the lens still has a text.
    EXPECT_EQ(lenses[1].command->title, QStringLiteral("test.run"));

    // Units 4 to 9 hold "value", so a hint at character 9 sits right behind the name.
    const QString hintText = QStringLiteral("let value = 1\n");
    const auto hints = LanguageServerClient::decodeInlayHints(
        json(R"([{"position":{"line":0,"character":9},"label":[{"value":": "},{"value":"Int"}],"kind":1,"paddingLeft":true},)"
             R"({"position":{"line":3,"character":0},"label":"x"},{"position":{"line":0,"character":0},"label":5}])"),
        hintText);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].offset, 9);
    EXPECT_EQ(hints[0].label, QStringLiteral(": Int"));
    EXPECT_TRUE(hints[0].paddingLeft);
    EXPECT_FALSE(hints[0].paddingRight);
}

// Every hint of an answer is placed through one line index of the text (the
// string's, built once, or the rope's); the offsets must be the ones the
// position-by-position conversion gives, rules at the ends included.
TEST(LSPDecoding, InlayHintOffsetsMatchThePerPositionConversion)
{
    // CRLF line ends, a surrogate pair (two units) and an empty last line.
    const QString small = QStringLiteral("a\r\n\U0001F600b\r\n\ncd\n");  // lines start at 0, 3, 8, 9, 12
    // The same cases feed the direct conversion and the JSON answer, so the three results are
    // compared for identical positions.
    struct Case {
        LSPPosition position;
        std::optional<qsizetype> expected;
    };
    // A negative character is refused here, whereas decodeRange counts it as 0. The largest qint64
    // checks that the character is limited to the line's length before it is added to the line
    // start of 8, as the sum would overflow.
    const Case cases[] = {
        {{0, 0}, 0},
        {{0, 1}, 1},            // before the CR
        {{0, 2}, 1},            // past the line's end: the end, before the CR LF
        {{0, 3}, 1},
        {{1, 1}, 4},            // between the halves of the pair
        {{1, 2}, 5},
        {{1, 4}, 6},
        {{2, 0}, 8},            // an empty line
        {{3, 2}, 11},
        {{4, 0}, 12},           // the empty last line is the text's end
        {{4, 1}, 12},           // past the text's end: the end
        {{3, 9}, 11},
        {{5, 0}, std::nullopt}, // a line past the last
        {{-1, 0}, std::nullopt},
        {{0, -1}, std::nullopt},
        {{2, std::numeric_limits<qint64>::max()}, 8},
    };
    QString answer = QStringLiteral("[");
    for (const Case& c : cases)
        answer += QStringLiteral(R"({"position":{"line":%1,"character":%2},"label":"h"},)")
                      .arg(c.position.line)
                      .arg(c.position.character);
    // Each entry was written with a comma behind it, and JSON allows none before the closing
    // bracket.
    answer.chop(1);
    answer += u']';
    const Platform::TextRope smallRope(small);
    for (const auto& hints : {LanguageServerClient::decodeInlayHints(js(answer), small),
                              LanguageServerClient::decodeInlayHints(js(answer), smallRope)}) {
        // Refused positions leave no hint, so cases and hints do not share an index: 16 cases give
        // 13 hints. This one advances on accepted cases alone.
        qsizetype next = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(WorkspaceEditApplier::offset(c.position, small), c.expected)
                << c.position.line << ":" << c.position.character;
            if (!c.expected)
                continue;
            ASSERT_LT(next, hints.size());
            EXPECT_EQ(hints[next].position.line, c.position.line);
            EXPECT_EQ(hints[next].offset, *c.expected) << c.position.line << ":" << c.position.character;
            ++next;
        }
        // Catches hints that were produced for a refused position at the end of the list.
        EXPECT_EQ(next, hints.size());
    }

    // A text long enough that the rope holds it in many chunks, each line placed
    // at its start, inside a pair, and past its end.
    QString large;
    // In every third line units 1 and 2 are the surrogate pair, so character 2 falls between its
    // halves. The longest other line, "int v3998;", has 10 units, so character 12 is past the end
    // of each line.
    for (int line = 0; line < 4000; ++line)
        large += line % 3 == 0 ? QStringLiteral("x\U0001F600y\r\n") : QStringLiteral("int v%1;\n").arg(line);
    QString many = QStringLiteral("[");
    QList<LSPPosition> positions;
    // Steps of 7 keep the answer small and still meet both kinds of line, as 7 is not a multiple
    // of 3.
    for (int line = 0; line <= 4001; line += 7) {
        for (qint64 character : {0, 2, 12}) {
            positions.append({line, character});
            many += QStringLiteral(R"({"position":{"line":%1,"character":%2},"label":"h"},)").arg(line).arg(character);
        }
    }
    many.chop(1);
    many += u']';
    QList<qsizetype> expected;
    for (const LSPPosition& position : positions) {
        if (const auto offset = WorkspaceEditApplier::offset(position, large))
            expected.append(*offset);
    }
    // Reduces the hints to their offsets in answer order, so that one comparison checks count,
    // order and values for both overloads.
    const auto offsetsOf = [](const QList<LSPInlayHint>& hints) {
        QList<qsizetype> offsets;
        for (const LSPInlayHint& hint : hints)
            offsets.append(hint.offset);
        return offsets;
    };
    EXPECT_EQ(offsetsOf(LanguageServerClient::decodeInlayHints(js(many), large)), expected);
    EXPECT_EQ(offsetsOf(LanguageServerClient::decodeInlayHints(js(many), Platform::TextRope(large))), expected);
}
