// The editable page in the web engine the preview uses, over every example of
// the CommonMark and GFM specifications and the pipeline's own constructs: at
// every text position one typed letter, one typed "*", one Backspace, one
// Delete and one Enter, each through the page's own key handling. Each edit is
// either refused (nothing posted) or posts the source with exactly that
// change (one insertion or one deletion of the right kind, nothing else), and
// the posted source, formatted again, shows what the page showed after the key:
// the typed character where the caret was, the deleted one gone, the same text
// after Enter or a join. Anything else is a corrupted source.

#include "PaneFixture.h"

#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <array>
#include <iostream>
#include <map>

namespace {

// One row of the key table in the terms of the browser's input events: inputType says which edit
// is asked for and data holds the typed text. The name serves only the printed report.
struct Key {
    const char* name;
    const char* inputType;
    const char* data; // null for none
};
// A key's position here is its number everywhere else: the harness reports it in its trials, the
// tallies are kept under it, and the switch in expectedChange names it by literal (0 and 1 typed
// characters, 2 Backspace, 3 Delete, 4 Enter). Moving or inserting a row means changing that
// switch too. The closing check on typing also relies on row 0 being the plain letter.
constexpr std::array<Key, 5> keys{{{"type Q", "insertText", "Q"},
                                   {"type *", "insertText", "*"},
                                   {"Backspace", "deleteContentBackward", nullptr},
                                   {"Delete", "deleteContentForward", nullptr},
                                   {"Enter", "insertParagraph", nullptr}}};

// The pipeline's own constructs and the cases users meet most.
const char* const ownDocuments[] = {
    "foo\nbaz\n\n> quoted\n> lines\n",
    "Setext\n------\n\nAnother\n=======\n",
    "A `code  span` and `` `tick` `` here.\n",
    "Hard  \nbreak and escaped\\\nbreak.\n",
    "\\*not em\\* and &lt;b&gt; and &amp; and &copy;\n",
    "Ref [r][r], collapsed [r][], shortcut [r].\n\n[r]: https://example.com\n",
    "Auto <https://example.com> and www.example.com too.\n",
    "- a\n  - b\n- c\n\n* star\n* items\n\n1) one\n2) two\n",
    "- [ ] todo\n- [x] done\n",
    "| a | b |\n|---|---|\n| c | d |\n\n| x |\n|---|\n| y |\n",
    "# Title\n\n## Part\n\nText under.\n\n## Other\n",
    "---\ntitle: Front\n---\n\nBody text.\n",
    "Math $a^2$ inline and\n\n$$\nx = 1\n$$\n\nafter.\n",
    "Note[^n] here.\n\n[^n]: The note text.\n",
    "*em* and **strong** and ~~gone~~ and _under_.\n",
    "2*3*4 and a * b and snake_case_name.\n",
    "    indented code\n\n```\nfenced\n```\n",
    "Line one\nline two\nline three\n",
    "Smart \"quotes\" and 'single' -- dash... end.\n",
    "Umlaut ä and emoji 😀 here.\n",
};

// Unpacks the specification text with the gzip program and cuts the Markdown half out of its
// examples. If gzip can't start, runs too long or ends with an error, the list is empty, and the
// size check in the first test stops there instead of passing over nothing.
QStringList specExamples()
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(KORVEX_COMMONMARK_EXAMPLES)});
    if (!gzip.waitForFinished(eventWaitLimitMs) || gzip.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromUtf8(gzip.readAllStandardOutput()).split(u'\n');
    QStringList examples;
    const QString fence(32, u'`');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // An example opens with 32 backticks and the word example. Only the start of the line is
        // compared, so an opening line with a further word after it counts as well, while the
        // closing fence, which is backticks alone, does not.
        if (!lines[i].startsWith(fence + QStringLiteral(" example")))
            continue;
        QString markdown;
        // Moves the outer loop's own index, so the scan goes on behind the Markdown half. The line
        // holding a single period ends that half; the expected HTML after it is passed over,
        // because it has no opening fence.
        for (++i; i < lines.size() && lines[i] != QStringLiteral("."); ++i)
            markdown += lines[i] + u'\n';
        // The specification prints a tab as a rightwards arrow, so the arrow has to become a real
        // tab before the text is rendered.
        examples.append(markdown.replace(QStringLiteral("\u2192"), QStringLiteral("\t")));
    }
    return examples;
}

// Brings shown text to a form in which smart punctuation and spacing don't count: curly quotes
// become straight, an en dash becomes two hyphens, an em dash three, an ellipsis three periods.
// This matters because one typed letter can change which way a neighbouring quote curls without
// any harm to the source. At the end, runs of whitespace shrink to one blank and the ends are
// trimmed.
QString normalized(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[\u2018\u2019]")), QStringLiteral("'"));
    text.replace(QRegularExpression(QStringLiteral("[\u201c\u201d]")), QStringLiteral("\""));
    text.replace(QChar(0x2013), QStringLiteral("--"));
    text.replace(QChar(0x2014), QStringLiteral("---"));
    text.replace(QChar(0x2026), QStringLiteral("..."));
    text.replace(QChar(0xa0), u' ');
    return text.simplified();
}

// For Enter and joins, which may add or take away whitespace between words: "foo bar" and "foobar"
// compare equal here. Removing the plain blank is enough, since normalized has already turned
// other whitespace into blanks.
QString withoutSpace(const QString& text)
{
    QString out = normalized(text);
    out.remove(u' ');
    return out;
}

// The difference between two sources as one replacement at one place. A pure insertion leaves
// removed empty, a pure deletion leaves inserted empty, and equal sources leave both empty.
struct Change {
    QString removed;
    QString inserted;
};

// The one replacement that turns `before` into `after`.
Change changeBetween(const QString& before, const QString& after)
{
    // Neither the common start nor the common end can be longer than the shorter text.
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may use only what the prefix left over. From "aa" to "aaa" the prefix takes 2,
    // the suffix gets 0, and the insertion is "a". Without that bound the suffix would also count
    // 2, the two would overlap, and the slice lengths below would go negative.
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {before.sliced(prefix, before.size() - prefix - suffix), after.sliced(prefix, after.size() - prefix - suffix)};
}

// Whether the text is the other one with some leading characters moved to its end. The prefix in
// changeBetween is greedy, so an insertion beside equal characters comes out turned: putting "\*"
// before "\#" gives "\*\#", the first backslash counts as common, and the insertion reads "*\".
// Doubling the pattern to "\*\*" makes such a turn a plain substring, and the size check keeps out
// shorter pieces.
bool rotationOf(const QString& text, const QString& of)
{
    return text.size() == of.size() && (of + of).contains(text);
}

// Whether the change is one the key may make.
bool expectedChange(int key, const QString& kind, const Change& change)
{
    // What may stand between two blocks or list items and is not text: whitespace and quote marks,
    // at most one list marker, an empty task box, then whitespace and quote marks again. "\n> ",
    // "\n2) " and "\n- [ ] " match; "\nfoo" does not, because a letter has no place in it.
    static const QRegularExpression structure(QStringLiteral("^[\\s>]*(?:[-+*]|\\d{1,9}[.)])?[ ]*(?:\\[ \\] )?[\\s>]*$"));
    switch (key) {
    // A letter never needs escaping, so the insertion must be that letter and nothing more.
    case 0:
        return change.removed.isEmpty() && change.inserted == QStringLiteral("Q");
    // An asterisk may go in bare or behind a backslash, whichever the page chose. This checks the
    // form only; whether a bare one turned into markup is seen by the caller's comparison of the
    // shown text.
    case 1:
        return change.removed.isEmpty()
            && (change.inserted == QStringLiteral("*") || rotationOf(change.inserted, QStringLiteral("\\*")));
    case 2:
    case 3:
        if (!change.inserted.isEmpty())
            return false;
        // The kind comes from the harness. A local deletion takes one shown character; for any
        // other kind the key must have joined two lines or blocks, which the last return of this
        // case checks.
        if (kind == QStringLiteral("local")) {
            // The source of one shown character: itself, or the escape,
            // entity or smart punctuation that shows it.
            static const QRegularExpression written(
                QStringLiteral("^(?:&[#A-Za-z0-9]+;|\\\\[!-/:-@\\[-`{-~]|-{2,3}|\\.\\.\\.)$"));
            // Sizes are in UTF-16 units, so an emoji counts as two and is recognised by its
            // leading high surrogate.
            if (change.removed.size() == 1 || (change.removed.size() == 2 && change.removed[0].isHighSurrogate()))
                return true;
            // Where the same characters stand around it, the change may show
            // turned round.
            for (qsizetype turn = 0; turn < change.removed.size(); ++turn) {
                if (written.match(change.removed.mid(turn) + change.removed.left(turn)).hasMatch())
                    return true;
            }
            return false;
        }
        // A join has to take out at least one line break, and nothing except structure with it.
        // Removing "\n\n" between two paragraphs passes; a removal that also swallowed a letter
        // does not.
        return change.removed.contains(u'\n') && structure.match(change.removed).hasMatch();
    case 4:
        // Enter only adds, and what it adds must hold a line break.
        if (!change.removed.isEmpty() || !change.inserted.contains(u'\n'))
            return false;
        // The new line's marker can be split by the greedy prefix too. An insertion that reads ")
        // \n2" does not match as it stands, but turned by two characters it is "\n2) ", which
        // does.
        for (qsizetype turn = 0; turn < change.inserted.size(); ++turn) {
            if (structure.match(change.inserted.mid(turn) + change.inserted.left(turn)).hasMatch())
                return true;
        }
        return false;
    }
    return false;
}

// The page's text as the harness reads it, for bodies formatted anew.
const char* const bodyTextScript = R"JS(
(function (bodies) {
  return bodies.map(function (html) {
    var template = document.createElement('template');
    template.innerHTML = html;
    var drop = template.content.querySelectorAll('script,style,nav.toc,.math-inline,.math-display,.mermaid');
    for (var i = 0; i < drop.length; i++) drop[i].remove();
    return template.content.textContent;
  });
})
)JS";

// Outcomes of one key over many places. A place adds to exactly one of the three: the right change
// with the right text shown, no edit taken, or anything else.
struct Tally {
    int exact = 0;
    int refused = 0;
    int corrupted = 0;
};

// Runs in three stages for each slice of documents. The harness tries the keys in the page and
// returns its trials; the distinct sources it posted are rendered again and read back as text;
// then each trial is judged by its source change and by that text. The pass is done twice, with
// raw HTML shown as text and with it kept. Judging only counts and collects, so one run reports on
// the whole table before the checks at the end.
TEST(EditablePageTable, EveryKeyAtEveryPlaceIsExactOrRefused)
{
    QFile harnessFile(QStringLiteral(KORVEX_VELLORA_TEST_DIR "/editable-table.js"));
    ASSERT_TRUE(harnessFile.open(QIODevice::ReadOnly));
    const QString harness = QString::fromUtf8(harnessFile.readAll());
    QJsonArray keyList;
    // Built in the order of the key table, so the number a trial carries leads back to the same
    // row.
    for (const Key& key : keys) {
        QJsonObject entry{{QStringLiteral("inputType"), QString::fromLatin1(key.inputType)}};
        // Left out when null, so that the harness finds no data at all and not an empty string.
        if (key.data)
            entry.insert(QStringLiteral("data"), QString::fromUtf8(key.data));
        keyList.append(entry);
    }
    const QString keysJSON = QString::fromUtf8(QJsonDocument(keyList).toJson(QJsonDocument::Compact));

    QStringList allDocuments = specExamples();
    ASSERT_GT(allDocuments.size(), 600) << "the CommonMark examples come with the cmark-gfm package";
    for (const char* document : ownDocuments)
        allDocuments.append(QString::fromUtf8(document));
    // Those with raw HTML once more with raw HTML kept (sanitized), as the
    // setting "AllowRawMarkdownHTML" shows them.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/!?]"));
    const QStringList rawDocuments = allDocuments.filter(tag);

    // By key and by place: in the middle of a text, or at its start or end.
    std::map<std::pair<int, bool>, Tally> tallies;
    std::map<std::pair<int, bool>, Tally> rawTallies;
    int unplacedPages = 0;
    // The same without generated text (contents, note numbers, front
    // matter), which takes no edits by design.
    std::map<std::pair<int, bool>, Tally> editableTallies;
    QStringList failures;
    // Counts beyond what is printed, and over both passes together.
    std::map<int, int> failuresOfKey;
    // Where refused places stand, by key: in code, raw HTML, generated text...
    std::map<std::pair<int, QString>, int> refusedIn;
    std::map<std::pair<int, int>, int> refusedBy; // in runs: by the page's rule
    // One page, the bodies of many documents shown in it in turn: the engine
    // answers a script in a few round trips, not per key.
    MarkdownRenderRequest first;
    first.markdown = allDocuments.first();
    first.editable = true;
    Pane pane(MarkdownPageRenderer::renderPage(first), {}, true);
    // Documents go to the page 40 at a time, and results are found by their distance from the
    // start of the slice. With 650 documents the last slice runs from 640 to 650.
    const qsizetype chunk = 40;
    for (const bool rawHTML : {false, true}) {
        const QStringList& documents = rawHTML ? rawDocuments : allDocuments;
        for (qsizetype from = 0; from < documents.size(); from += chunk) {
            const qsizetype to = std::min(documents.size(), from + chunk);
            QJsonArray bodies;
            for (qsizetype d = from; d < to; ++d) {
                MarkdownRenderRequest request;
                request.markdown = documents[d];
                request.editable = true;
                // The same flag goes into the second rendering of the posted sources below. Were
                // the two to differ, tags would be text on one side and markup on the other, and
                // the comparison would fail for good edits.
                request.allowRawHTML = rawHTML;
                bodies.append(MarkdownPageRenderer::renderBody(request));
            }
            // The harness file holds a function expression; in parentheses it can be called at
            // once. The bodies and keys go in as compact JSON, which JavaScript reads as array
            // literals, so quotes and line breaks in them need no further escaping.
            const QJsonArray results = pane.value(QStringLiteral("(") + harness + QStringLiteral(")(")
                                                  + QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact))
                                                  + u',' + keysJSON + u')')
                                           .toArray();
            // Must stop the test, since the results are read by position further down. A script
            // that failed to return an array ends here with size 0.
            ASSERT_EQ(results.size(), to - from);

            // The posted sources, formatted again and read as the page reads itself.
            QStringList posted;
            // Many trials can post the same source, so each distinct one is rendered once. The
            // value is its position in the list of posted sources, which is also its position in
            // the array of texts read back.
            QHash<QString, qsizetype> postedIndex;
            for (const QJsonValue& result : results) {
                for (const QJsonValue& trial : result[QStringLiteral("trials")].toArray()) {
                    // A trial is an array: 0 the text node, 1 the offset in it, 2 the key, 3 the
                    // kind of edit, 4 the posted source, 5 the text expected after a local edit, 6
                    // whether the place is inside a text, 7 what sort of place it is, and 8 the
                    // refusing rule, read only for runs.
                    const QJsonValue value = trial.toArray().at(4);
                    // Trials without a source, such as refused ones, hold no string here and are
                    // passed over.
                    if (value.isString() && !postedIndex.contains(value.toString())) {
                        postedIndex.insert(value.toString(), posted.size());
                        posted.append(value.toString());
                    }
                }
            }
            QJsonArray postedBodies;
            for (const QString& source : posted) {
                MarkdownRenderRequest again;
                again.markdown = source;
                again.editable = true;
                again.allowRawHTML = rawHTML;
                postedBodies.append(MarkdownPageRenderer::renderBody(again));
            }
            // The bodies are parsed inside template elements, so they neither run nor disturb the
            // page on show. The script drops contents, math, diagrams, scripts and styles before
            // it takes the text. With nothing posted the call is spared, and the empty array still
            // agrees with the size check.
            const QJsonArray formatted = posted.isEmpty()
                ? QJsonArray()
                : pane.value(QStringLiteral("(") + QString::fromUtf8(bodyTextScript) + QStringLiteral(")(")
                             + QString::fromUtf8(QJsonDocument(postedBodies).toJson(QJsonDocument::Compact)) + u')')
                      .toArray();
            ASSERT_EQ(formatted.size(), posted.size());

            for (qsizetype d = from; d < to; ++d) {
                const QJsonObject result = results.at(d - from).toObject();
                // With raw HTML kept, the browser may move blocks out of
                // place (a tag left open): such a page takes no edits.
                if (rawHTML && result.value(QStringLiteral("source")).isNull())
                    ++unplacedPages;
                else
                    ASSERT_EQ(result.value(QStringLiteral("source")).toString(), documents[d]) << "example " << d;
                // The text before any key. Enter and joins are measured against it, as they must
                // not change a single visible letter.
                const QString loadedText = result.value(QStringLiteral("shown")).toString();
                for (const QJsonValue& value : result.value(QStringLiteral("trials")).toArray()) {
                    const QJsonArray trial = value.toArray();
                    const int key = trial.at(2).toInt();
                    const QString kind = trial.at(3).toString();
                    const bool inside = trial.at(6).toBool();
                    Tally& tally = rawHTML ? rawTallies[{key, inside}] : tallies[{key, inside}];
                    // Takes the counts that belong in no second table, so the lines that count
                    // need no conditions. It has to be declared beside the reference, which may be
                    // bound to it until the end of this round.
                    Tally spare;
                    Tally& editable = rawHTML || trial.at(7).toString() == QStringLiteral("generated") ? spare : editableTallies[{key, inside}];
                    if (kind == QStringLiteral("refused")) {
                        ++tally.refused;
                        ++editable.refused;
                        // The breakdown by place and by rule describes the first pass only.
                        if (rawHTML)
                            continue;
                        if (inside)
                            ++refusedIn[{key, trial.at(7).toString()}];
                        if (inside && trial.at(7).toString() == QStringLiteral("run"))
                            ++refusedBy[{key, trial.at(8).toInt()}];
                        continue;
                    }
                    const QString source = trial.at(4).toString();
                    // Compared with the document as it was loaded, so the change covers this one
                    // key and not those tried before it.
                    const Change change = changeBetween(documents[d], source);
                    const QString shown = formatted.at(postedIndex.value(source)).toString();
                    // A local edit has its own expected text from the harness, with the character
                    // added or gone. Other kinds leave the letters alone and move only whitespace:
                    // after Enter between a and b the page may show "a b" where it showed "ab",
                    // which counts as the same.
                    const bool textRight = kind == QStringLiteral("local")
                        ? normalized(shown) == normalized(trial.at(5).toString())
                        : withoutSpace(shown) == withoutSpace(loadedText);
                    // Both halves are needed. A bare asterisk is a proper insertion even when it
                    // turns its surroundings into emphasis, which only the shown text reveals; and
                    // a page can look right although more of the source changed than the key asked
                    // for.
                    if (expectedChange(key, kind, change) && textRight) {
                        ++tally.exact;
                        ++editable.exact;
                        continue;
                    }
                    ++tally.corrupted;
                    ++editable.corrupted;
                    // At most 12 failures per key are written out, while the tallies go on
                    // counting. The sources are wrapped in one-element JSON arrays so that line
                    // breaks and quotes show as escapes on one line. The texts go into a single
                    // call that fills places 5 to 11 at once, so a percent sign followed by a
                    // digit in a document is not taken for another place.
                    if (++failuresOfKey[key] <= 12)
                        failures.append(
                            QStringLiteral("%11example %1, %2 at text %3 offset %4 (%5): %6 -> %7; removed %8 inserted %9%10")
                                .arg(d)
                                .arg(QString::fromLatin1(keys[key].name))
                                .arg(trial.at(0).toInt())
                                .arg(trial.at(1).toInt())
                                .arg(kind,
                                     QString::fromUtf8(QJsonDocument(QJsonArray{documents[d]}).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{source}).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{change.removed}).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{change.inserted}).toJson(QJsonDocument::Compact)),
                                     textRight ? QString() : QStringLiteral("; shows ") + normalized(shown),
                                     rawHTML ? QStringLiteral("raw HTML kept, ") : QString()));
                }
            }
        }

    }

    // Sums both passes, since the two report loops below add to it.
    int corrupted = 0;
    std::cout << "raw HTML kept: " << rawDocuments.size() << " pages, " << unplacedPages
              << " taking no edits (blocks moved by the browser)\n";
    for (int key = 0; key < int(keys.size()); ++key) {
        for (const bool inside : {true, false}) {
            const Tally& tally = rawTallies[{key, inside}];
            // May be 0 for a key and place that never came up; the percentage is then printed as 0
            // and not divided.
            const int total = tally.exact + tally.refused + tally.corrupted;
            corrupted += tally.corrupted;
            std::cout << keys[key].name << (inside ? ", middle of a text" : ", start or end of a text")
                      << ", raw HTML kept: " << total << " places, exact " << tally.exact << ", refused " << tally.refused
                      << " (" << (total ? 100.0 * tally.refused / total : 0.0) << " %), corrupted " << tally.corrupted << "\n";
        }
    }
    for (int key = 0; key < int(keys.size()); ++key) {
        for (const bool inside : {true, false}) {
            const Tally& tally = tallies[{key, inside}];
            const int total = tally.exact + tally.refused + tally.corrupted;
            corrupted += tally.corrupted;
            std::cout << keys[key].name << (inside ? ", middle of a text: " : ", start or end of a text: ") << total
                      << " places, exact " << tally.exact << ", refused " << tally.refused << " ("
                      << (total ? 100.0 * tally.refused / total : 0.0) << " %), corrupted " << tally.corrupted << "\n";
            // The same key and place with generated text left out, so the share of refusals can be
            // read without places that could never take an edit. Its corrupted count is not added
            // to the sum, because those trials are already in the tally above.
            const Tally& editable = editableTallies[{key, inside}];
            const int editableTotal = editable.exact + editable.refused + editable.corrupted;
            std::cout << "    generated text aside: " << editableTotal << " places, exact " << editable.exact << ", refused "
                      << editable.refused << " (" << (editableTotal ? 100.0 * editable.refused / editableTotal : 0.0)
                      << " %), corrupted " << editable.corrupted << "\n";
        }
    }
    for (const auto& [where, count] : refusedIn)
        std::cout << keys[where.first].name << ", refused in the middle of a text, " << where.second.toStdString()
                  << ": " << count << "\n";
    // The number is passed on from the harness as it came, and groups the refusals inside runs by
    // the rule behind them.
    for (const auto& [why, count] : refusedBy)
        std::cout << keys[why.first].name << ", refused in a run by the rule at line " << why.second << ": " << count << "\n";
    // Printed before the check, so the details stand in the output above the failed count.
    for (const QString& failure : failures)
        std::cout << failure.toStdString() << "\n";
    // One corrupted place in either pass fails the test; refusals don't.
    EXPECT_EQ(corrupted, 0);
    // Most of what is refused is refused by design (raw HTML, autolinks,
    // generated text, code blocks, text that could turn into markup); a
    // rule that grew too wide shows here.
    const Tally& typing = tallies[{0, true}];
    // Multiplied out so that whole numbers do. With 1000 places, 401 exact ones give 40100 against
    // 40000 and pass, while 400 do not. With no places at all it reads 0 against 0 and fails, so
    // an empty table can't slip through.
    EXPECT_GT(typing.exact * 100, 40 * (typing.exact + typing.refused + typing.corrupted))
        << "typing in the middle of a text is taken at fewer than 40 % of the places";
}

} // namespace

namespace {

// Shows the body in the editable page, puts the caret after the first
// `count` characters of the first text node holding `text` (inside
// `selector`), sends the keys as the web view sends them, and answers the
// last source posted (null for none) and whether the refusal note shows.
const char* const keysScript = R"JS(
(function (html, selector, text, count, keys, extent) {
  document.body.innerHTML = html;
  window.__korvexEditablePage.takeIn();
  var shownNote = document.querySelector('.korvex-edit-refused');
  if (shownNote) shownNote.style.display = 'none';
  var posted = null;
  window.webkit.messageHandlers = {
    mdChanged: { postMessage: function (source) { posted = source; } },
    mdClick: { postMessage: function () {} }
  };
  var roots = document.querySelectorAll(selector);
  var found = null;
  for (var r = 0; r < roots.length && !found; r++) {
    var walker = document.createTreeWalker(roots[r], NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var at = node.nodeValue.indexOf(text);
      if (at >= 0) { found = { node: node, at: at + count }; break; }
    }
  }
  if (!found) return 'not found';
  document.body.focus();
  var range = document.createRange();
  range.setStart(found.node, found.at);
  range.setEnd(found.node, found.at + (extent || 0));
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  keys.forEach(function (key) {
    document.body.dispatchEvent(new InputEvent('beforeinput', {
      inputType: key[0], data: key[1] === undefined ? null : key[1], bubbles: true, cancelable: true }));
  });
  var note = document.querySelector('.korvex-edit-refused');
  return { posted: posted, refused: !!note && note.style.display !== 'none' };
})
)JS";

// Turns a text into one insertText key per character, so "<Q&" arrives as three events and the
// page decides on escaping with each one. A character here is a UTF-16 unit: an emoji would go as
// two halves, so the texts should stay within single units, as the ones below do.
QJsonArray typing(const char* text)
{
    QJsonArray out;
    for (const QChar c : QString::fromUtf8(text))
        out.append(QJsonArray{QStringLiteral("insertText"), QString(c)});
    return out;
}

// A single key without a second entry, which the script sends with null data, as a browser does
// for deletions and Enter.
QJsonArray pressing(const char* inputType)
{
    return QJsonArray{QJsonArray{QString::fromLatin1(inputType)}};
}

} // namespace

// The cases users met, each at its place: the source changes exactly so, or
// the edit is refused and the page says so.
TEST(EditablePageTable, TheCasesUsersMetChangeOnlyWhatWasTyped)
{
    // One edit and its outcome. Selector, text and count fix the caret: the script takes the first
    // text node under the selector that contains the text and goes count characters on from where
    // the text begins. The text must therefore lie within one node and be the first match, or the
    // keys land somewhere else.
    struct Case {
        const char* name;
        const char* markdown;
        const char* selector;
        const char* text;
        // May be 0 for a caret before the text. With "snake_" and 6 the caret stands right behind
        // the underscore.
        int count;
        // A list of entries made of an input type and, for typing, its data, sent one after the
        // other without a new rendering between them.
        QJsonArray keys;
        const char* expected; // null: refused
        int extent = 0;       // characters selected after the caret
        bool rawHTML = false; // raw HTML kept (sanitized), not shown as text
    };
    // Many rows come in pairs that mark where a rule begins. In "[foo] bar" a letter may go
    // between the brackets, but not when a definition for "[fQoo]" exists, in any case of letters,
    // since the text would become a link. Taking the b out of "*b*" is refused because "**" is no
    // emphasis, while adding a letter there is fine. Typed marks gain a backslash in a paragraph,
    // go in unchanged in an HTML block shown as text, and become entities such as "&lt;" in a kept
    // one.
    const Case cases[] = {
        {"typing beside a soft break", "foo\nbaz\n", "p", "foo", 3, typing("Q"), "fooQ\nbaz\n"},
        {"beside a soft break in a quote", "> foo\n> baz\n", "p", "foo", 3, typing("Q"), "> fooQ\n> baz\n"},
        {"typed markup shows as typed", "x\n", "p", "x", 1, typing("2*3*4 <b> !["), "x2\\*3\\*4 \\<b> !\\[\n"},
        {"at the end of an item with a nested list", "- a\n  - b\n", "li", "a", 1, typing("Q"), "- aQ\n  - b\n"},
        {"Enter in a star list", "* a\n* b\n", "li", "a", 1, pressing("insertParagraph"), "* a\n* \n* b\n"},
        {"Enter in a parenthesis list", "1) a\n2) b\n", "li", "a", 1, pressing("insertParagraph"), "1) a\n2) \n2) b\n"},
        {"Enter in a task list", "- [ ] a\n", "li", "a", 1, pressing("insertParagraph"), "- [ ] a\n- [ ] \n"},
        {"Enter in a paragraph", "ab\n", "p", "a", 1, pressing("insertParagraph"), "a\n\nb\n"},
        {"joining after escapes", "\\*x\\*\n\npara\n", "p", "para", 0, pressing("deleteContentBackward"),
         "\\*x\\*para\n"},
        {"joining after entities", "a &lt;b&gt;\n\nnext\n", "p", "next", 0, pressing("deleteContentBackward"),
         "a &lt;b&gt;next\n"},
        {"joining after a reference link", "a [r][r]\n\nnext\n\n[r]: /u\n", "p", "next", 0,
         pressing("deleteContentBackward"), "a [r][r]next\n\n[r]: /u\n"},
        {"joining a paragraph to a heading", "# H\n\nu\n", "p", "u", 0, pressing("deleteContentBackward"), "# Hu\n"},
        {"joining across a setext underline", "Foo\n---\n\nbar\n", "p", "bar", 0, pressing("deleteContentBackward"),
         nullptr},
        {"the only letter of a one-cell table", "| a |\n|---|\n| b |\n", "td", "b", 1,
         pressing("deleteContentBackward"), "| a |\n|---|\n|  |\n"},
        {"before a setext underline", "Foo\n---\n", "h2", "Foo", 3, pressing("deleteContentBackward"), "Fo\n---\n"},
        {"the last letter of a code span", "`ab` x\n", "code", "ab", 2, pressing("deleteContentBackward"), "`a` x\n"},
        {"the only letter of a code span", "`a` x\n", "code", "a", 1, pressing("deleteContentBackward"), nullptr},
        {"a code span's leading blank", "`` `a` `` x\n", "code", "`a`", 0, typing("Q"), "`` Q`a` `` x\n"},
        {"inside an indented code block", "    code\n", "code", "code", 2, typing("Q"), "    coQde\n"},
        {"a code line emptied", "    c\n", "code", "c", 1, pressing("deleteContentBackward"), nullptr},
        {"before a hard break", "a  \nb\n", "p", "a", 1, typing("Q"), "aQ  \nb\n"},
        {"after an escaped hard break", "a\\\nb\n", "p", "b", 0, pressing("deleteContentBackward"), nullptr},
        {"in an autolink", "<https://e.com> x\n", "a", "e.com", 1, typing("Q"), "<https://eQ.com> x\n"},
        {"a blank in an autolink", "<https://e.com> x\n", "a", "e.com", 1, typing(" "), nullptr},
        {"an entity made in an autolink", "<https://e.com/&ampx;> x\n", "a", "&ampx", 5, pressing("deleteContentBackward"),
         nullptr},
        {"in the text of an HTML block", "<div>\nhello\n</div>\n", "body", "hello", 2, typing("<Q&"),
         "<div>\nhe<Q&llo\n</div>\n"},
        {"in an HTML block's opening tag", "<div>\nhello\n</div>\n", "body", "<div>", 2, typing("Q"), "<dQiv>\nhello\n</div>\n"},
        {"an HTML block's tag after a paragraph", "para\n<div>\nhello\n</div>\n", "body", "<div>", 2, typing("Q"), nullptr},
        {"an HTML block's tag made none", "<table><tr>\n</table>\n", "body", "<table>", 2, typing("Q"), nullptr},
        {"in a tag over two lines", "a <b\nc=\"d\">x</b>\n", "p", "c=", 1, typing("Q"), "a <b\ncQ=\"d\">x</b>\n"},
        {"a tag over two lines broken", "a <b\nc=\"d\">x</b>\n", "p", "c=", 2, typing("\""), nullptr},
        {"an HTML block's line emptied", "<div>\nh\n</div>\n", "body", "h", 1, pressing("deleteContentBackward"), nullptr},
        {"a comment's end", "<!-- a\nb -->\n\nx\n", "body", "b -->", 3, typing("Q"), nullptr},
        {"a comment ended early", "<!-- a--\nb -->\n\nx\n", "body", "<!-- a--", 8, typing(">"), nullptr},
        {"inside an inline tag", "a <b>x</b> c\n", "p", "<b>", 2, typing("Q"), "a <bQ>x</b> c\n"},
        {"an inline tag broken", "a <b>x</b> c\n", "p", "<b>", 1, typing(" "), nullptr},
        {"text that would become an autolink", "a <http:x y> d\n", "p", "x y", 2, pressing("deleteContentBackward"),
         nullptr},
        {"letters that would make an entity", "a &cop y;\n", "p", "cop y", 4, pressing("deleteContentBackward"), nullptr},
        {"beside an entity that is none", "a &cop y;\n", "p", "cop y", 2, typing("Q"), "a &coQp y;\n"},
        {"digits that would make a reference", "a &#8765432x1; b\n", "p", "&#8765432x", 10,
         pressing("deleteContentBackward"), nullptr},
        {"in a processing instruction", "a <?php x ?> b\n", "p", "<?php", 3, typing("Q"), "a <?pQhp x ?> b\n"},
        {"a processing instruction ended early", "a <?p? x ?> b\n", "p", "<?p?", 4, typing(">"), nullptr},
        {"in the table of contents", "# A\n\n## B\n", "nav", "A", 1, typing("Q"), nullptr},
        {"in the front matter", "---\ntitle: T\n---\n\nBody\n", "details", "title", 1, typing("Q"), nullptr},
        {"in a footnote number", "See[^n].\n\n[^n]: Note.\n", "sup", "1", 1, typing("Q"), nullptr},
        {"emphasis kept when its text goes", "a *b* c\n", "em", "b", 1, pressing("deleteContentBackward"), nullptr},
        {"a blank at the end of emphasis", "a *b* c\n", "em", "b", 1, typing(" "), nullptr},
        {"a letter at the end of emphasis", "a *b* c\n", "em", "b", 1, typing("Q"), "a *bQ* c\n"},
        {"intraword underscores", "a _b_ c\n", "p", "a ", 2, pressing("deleteContentBackward"), nullptr},
        {"a letter beside an underscore in a word", "snake_case_name\n", "p", "snake_", 6, typing("Q"), "snake_Qcase_name\n"},
        {"a blank beside an underscore in a word", "snake_case_name\n", "p", "snake_", 6, typing(" "), nullptr},
        {"a letter after a backslash shown", "a\\b\n", "p", "a\\", 2, typing("Q"), "a\\Qb\n"},
        {"a mark after a backslash shown", "a\\b\n", "p", "a\\", 2, typing("#"), nullptr},
        {"in brackets that no definition names", "[foo] bar\n", "p", "[foo]", 2, typing("Q"), "[fQoo] bar\n"},
        {"in brackets a definition may name", "[foo] bar\n\n[fQoo]: /u\n", "p", "[foo]", 2, typing("Q"), nullptr},
        {"in brackets a definition names in other case", "[foo] bar\n\n[FQOO]: /u\n", "p", "[foo]", 2, typing("Q"), nullptr},
        {"in brackets no definition names", "[foo] bar\n\n[baz]: /u\n", "p", "[foo]", 2, typing("Q"),
         "[fQoo] bar\n\n[baz]: /u\n"},
        {"brackets before a destination", "[foo](/a b) c\n", "p", "[foo]", 2, typing("Q"), "[fQoo](/a b) c\n"},
        {"in a destination that failed", "[foo](/a b) c\n", "p", "/a b", 3, pressing("deleteContentBackward"), nullptr},
        {"a line that would start a list", "a\n1. b\n", "p", "a", 1, typing("Q"), "aQ\n1. b\n"},
        {"a digit before a period at a line start", "x\n. b\n", "p", ". b", 0, typing("1"), nullptr},
        {"a heading's closing hashes", "# a\n", "h1", "a", 1, typing("#"), "# a\\#\n"},
        {"bold from the toolbar", "a word here\n", "p", "word", 0, pressing("formatBold"), "a **word** here\n", 4},
        {"italic inside a word", "awordb\n", "p", "word", 0, pressing("formatItalic"), nullptr, 4},
        {"a list from the toolbar", "a\n", "p", "a", 0, pressing("insertUnorderedList"), nullptr, 1},
        {"inside a kept inline tag", "a <b>bold</b> c\n", "b", "bold", 2, typing("Q"), "a <b>boQld</b> c\n", 0, true},
        {"a kept tag that moves the blocks after it", "<table>\n\npara\n", "p", "para", 1, typing("Q"), nullptr, 0, true},
        {"between the tags of a kept HTML block", "<div>\nhello\n</div>\n", "div", "hello", 2, typing("<Q&"),
         "<div>\nhe&lt;Q&amp;llo\n</div>\n", 0, true},
        {"a kept HTML block's line emptied", "<div>\nh\n</div>\n", "div", "h", 1, pressing("deleteContentBackward"), nullptr,
         0, true},
        {"after a reference in a kept HTML block", "<div>\na &amp; b\n</div>\n", "div", "& b", 2, typing("Q"), nullptr, 0,
         true},
    };
    // One page; each case's body is shown in it in turn.
    MarkdownRenderRequest page;
    // Serves twice: as the page loaded once and as the pattern each case copies, so every body is
    // rendered with the same editing settings.
    page.editable = true;
    // The script finds the note by its class, so the wording here has no influence on the outcome.
    page.editRefusedNote = QStringLiteral("refused");
    Pane pane(MarkdownPageRenderer::renderPage(page), {}, true);
    for (const Case& c : cases) {
        MarkdownRenderRequest request = page;
        request.markdown = QString::fromUtf8(c.markdown);
        // Differs from case to case, although the page around the body was rendered without it.
        request.allowRawHTML = c.rawHTML;
        // The six arguments are written as one JSON array, then the outer brackets are cut off, so
        // ["p","x",1] would become "p","x",1 between the call's parentheses. Their order has to
        // follow the script's parameters: body, selector, text, count, keys, extent.
        const QString call = QStringLiteral("(") + QString::fromUtf8(keysScript) + QStringLiteral(")(")
            + QString::fromUtf8(QJsonDocument(QJsonArray{MarkdownPageRenderer::renderBody(request),
                                                         QString::fromUtf8(c.selector), QString::fromUtf8(c.text),
                                                         c.count, c.keys, c.extent})
                                    .toJson(QJsonDocument::Compact))
                  .mid(1)
                  .chopped(1)
            + u')';
        // The script hides a note left showing and starts with no posted source, so a case doesn't
        // inherit the outcome of the one before.
        const QJsonValue result = pane.value(call);
        // When the text isn't in the rendered body the script returns the string "not found" and
        // not an object. That points to a mistake in the row or a changed rendering, and ends the
        // test there with the cases after it not run.
        ASSERT_TRUE(result.isObject()) << c.name << ": " << result.toString().toStdString();
        if (c.expected) {
            // With several keys this is the last source posted, so it holds all of them together.
            // If nothing was posted it reads as an empty string and differs from any expected
            // source in the table.
            EXPECT_EQ(result[QStringLiteral("posted")].toString().toStdString(), std::string(c.expected)) << c.name;
            // Asked for as well, because a later key could be refused after earlier ones had
            // posted.
            EXPECT_FALSE(result[QStringLiteral("refused")].toBool()) << c.name;
        } else {
            // A refusal needs both signs: no source has left the page, and the user is shown the
            // note. An edit dropped without a word fails just like one that was taken.
            EXPECT_TRUE(result[QStringLiteral("posted")].isNull())
                << c.name << ": " << result[QStringLiteral("posted")].toString().toStdString();
            EXPECT_TRUE(result[QStringLiteral("refused")].toBool()) << c.name;
        }
    }
}
