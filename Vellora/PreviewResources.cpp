/*
 * Gathers the scripts and styles for typeset math and diagrams from a resource folder. load reads
 * the two library scripts as text and builds the render script from the KaTeX style sheet:
 * katexCSS puts the fonts inside the sheet, javaScriptString quotes the result, and
 * renderScriptText sets it into a JavaScript template. A failed read or decode travels up as an
 * empty optional, so each caller decides what to leave out.
 */
#include "PreviewResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Vellora {

namespace {

// An empty file gives an empty array, which is distinct from the nullopt of a file that cannot be
// opened.
std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A root that already ends in a slash gets no second one: "/" gives "/Markdown/" and "/a" gives
// "/a/Markdown/".
QString markdownFolder(const QString& root)
{
    return root.endsWith(u'/') ? root + QStringLiteral("Markdown/") : root + QStringLiteral("/Markdown/");
}

} // namespace

std::optional<QString> PreviewResources::resourceString(const QString& name, const QString& extension,
                                                        const QString& root)
{
    const auto bytes = readBytes(markdownFolder(root) + name + u'.' + extension);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString does the decoding, so hasError means something only after this
    // line. One ill-formed sequence rejects the whole text.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> PreviewResources::katexCSS(const QString& root)
{
    auto css = resourceString(QStringLiteral("katex.min"), QStringLiteral("css"), root);
    if (!css)
        return std::nullopt;
    // Group 1 is the list between the colon and the next semicolon or closing brace. Its offsets
    // are used below to replace the list without touching the "src:" before it.
    static const QRegularExpression sourceList(QStringLiteral("src\\s*:([^;}]*)"));
    static const QRegularExpression fontURL(QStringLiteral("url\\(\\s*['\"]?fonts/([^)'\"]+)['\"]?\\s*\\)"));
    // The matches are collected before anything changes, because the pattern stops at a semicolon
    // and the data URLs put in later contain one ("font/woff2;base64").
    QList<QRegularExpressionMatch> lists;
    for (auto it = sourceList.globalMatch(*css); it.hasNext();)
        lists.append(it.next());
    // Last to first, so a replacement never moves a list still to come. The
    // entries of a list hold no comma of their own until a data URL is put in.
    for (auto list = lists.crbegin(); list != lists.crend(); ++list) {
        QStringList kept;
        for (const QString& entry : list->captured(1).split(u',')) {
            const QRegularExpressionMatch font = fontURL.match(entry);
            // An entry that names no file under fonts/, such as a local() source, stays as it is.
            if (!font.hasMatch()) {
                kept.append(entry);
                continue;
            }
            const QString file = font.captured(1);
            // Other formats give nullopt here without a read, so they are left out in the same way
            // as a WOFF2 file that cannot be opened.
            const auto bytes = file.endsWith(QLatin1String(".woff2"))
                                   ? readBytes(markdownFolder(root) + QStringLiteral("fonts/") + file)
                                   : std::nullopt;
            if (!bytes)
                continue;
            // Just the url(...) part is exchanged, so a format hint after it survives:
            // url(fonts/A.woff2) format("woff2") becomes url(data:font/woff2;base64,...)
            // format("woff2").
            QString embedded = entry;
            embedded.replace(font.capturedStart(), font.capturedLength(),
                             QStringLiteral("url(data:font/woff2;base64,") + QString::fromLatin1(bytes->toBase64()) + u')');
            kept.append(embedded);
        }
        // A face left without a source is dropped by the page, which then uses its fallback font.
        if (kept.isEmpty())
            css->remove(list->capturedStart(), list->capturedLength());
        else
            css->replace(list->capturedStart(1), list->capturedLength(1), kept.join(u','));
    }
    return css;
}

QString PreviewResources::javaScriptString(const QString& text)
{
    // JSON string escaping also suits a JavaScript literal. The text goes in as the single element
    // of an array, and cutting off the two brackets leaves the quoted string: a"b is written as
    // ["a\"b"] and returned as "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // sliced below needs at least the two bracket characters; shorter output falls back to an
    // empty literal.
    if (json.size() < 2)
        return QStringLiteral("\"\"");
    // U+2028 and U+2029 are valid in JSON but ended string literals in older engines.
    return QString::fromUtf8(json.sliced(1, json.size() - 2))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
}

// The style sheet enters the template as a quoted literal at %1. A single arg call does not scan
// the text it inserts, so percent signs in the CSS stay untouched. The script adds the style,
// waits for the document to be parsed, records the blocks through __korvexTrackBlocks if that
// exists, and then typesets the body. The recording must come first, since typesetting changes the
// blocks that later updates are compared with.
QString PreviewResources::renderScriptText(const QString& styleSheet)
{
    // In a window 800 pixels high, elements reaching into the span from -800 to 1600 count as near
    // and go first. Each typeset call finishes in two parts, the later math batch and the later
    // diagram batch; the near diagrams are queued ahead of the far ones, so the second part covers
    // both. The running counter holds back the callbacks until no call is under way, so
    // overlapping updates report together. draw turns a failure into a resolved promise, because a
    // rejected one would stop the diagrams queued behind it.
    return QStringLiteral(R"JS((function () {
  var style = document.createElement('style');
  style.textContent = %1;
  (document.head || document.documentElement).appendChild(style);
  function finished() {
    if (window.__korvexPreview) window.__korvexPreview.rendered();
  }
  // The elements of the given subtrees (the subtree roots included) that match.
  function within(roots, selector) {
    var found = [];
    roots.forEach(function (root) {
      if (root.nodeType !== 1) return;
      if (root.matches(selector)) found.push(root);
      Array.prototype.push.apply(found, root.querySelectorAll(selector));
    });
    return found;
  }
  // Splits elements in document order into those within a screen of the
  // viewport and the rest. The layout this needs is the one the first paint
  // needs anyway.
  function nearViewport(elements, below) {
    if (below) return { near: [], far: elements };
    var height = window.innerHeight || 800, near = [], far = [];
    elements.forEach(function (element) {
      var box = element.getBoundingClientRect();
      (box.bottom >= -height && box.top <= 2 * height ? near : far).push(element);
    });
    return { near: near, far: far };
  }
  function typesetMath(element) {
    // A block replaced by an in-place update before its turn is gone.
    if (!element.isConnected) return;
    try {
      var tex = element.getAttribute('data-tex') || element.textContent || '';
      katex.render(tex, element, { throwOnError: false, displayMode: element.classList.contains('math-display') });
    } catch (e) {}
  }
  // Formulas away from the viewport are typeset in one batch after the ones
  // near it, so the first screen can be painted before the rest is done.
  function typesetMathLater(elements, done) {
    if (!elements.length) {
      done();
      return;
    }
    setTimeout(function () {
      elements.forEach(typesetMath);
      done();
    }, 0);
  }
  // Whether the page is drawn dark: its own background says so (an editor
  // theme's page sets it whatever the desktop prefers), else the desktop.
  function pageIsDark() {
    var element = document.body || document.documentElement;
    var channels = (getComputedStyle(element).backgroundColor.match(/[\d.]+/g) || []).map(Number);
    if (channels.length >= 3 && (channels.length < 4 || channels[3] > 0))
      return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2] < 128;
    return !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  }
  function draw(diagrams) {
    diagrams = diagrams.filter(function (element) { return element.isConnected; });
    if (!diagrams.length) return Promise.resolve();
    try {
      // Lines drawn for a light page vanish on a dark one.
      mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: pageIsDark() ? 'dark' : 'default' });
      var drawn = mermaid.run({ nodes: diagrams });
      if (drawn && drawn.then) return drawn.then(function () {}, function () {});
    } catch (e) {}
    return Promise.resolve();
  }
  // Diagrams are drawn one batch after another: the library takes one at a time.
  // The page's diagram library may come after this script (the pane brings
  // it once the page has loaded): the first drawing waits for it.
  var drawing = new Promise(function (resolve) {
    if (window.mermaid || !window.__korvexDiagramLibraryExpected) resolve();
    else window.__korvexDiagramLibraryLoaded = resolve;
  });
  function drawLater(diagrams) {
    drawing = drawing.then(function () { return draw(diagrams); });
    return drawing;
  }
  // Typesets the math and draws the diagrams inside `roots` only (an in-place
  // update passes just the new blocks): what is near the viewport at once, the
  // rest afterwards. `done` runs once every typesetting under way is finished,
  // so the page counts as rendered only when nothing is left to draw.
  var running = 0, waiting = [];
  // Blocks appended below the first screen (`below`) need no measuring: all
  // of them go in the later batch, and no layout is forced to find that out.
  function typeset(roots, done, below) {
    running++;
    if (done) waiting.push(done);
    var math = window.katex ? nearViewport(within(roots, '.math-inline,.math-display'), below) : { near: [], far: [] };
    var diagrams = window.mermaid || window.__korvexDiagramLibraryExpected
      ? nearViewport(within(roots, '.mermaid'), below) : { near: [], far: [] };
    math.near.forEach(typesetMath);
    var parts = 2;
    function partDone() {
      if (--parts > 0) return;
      if (--running > 0) return;
      var callbacks = waiting;
      waiting = [];
      callbacks.forEach(function (callback) { callback(); });
    }
    drawLater(diagrams.near);
    drawLater(diagrams.far).then(partDone);
    typesetMathLater(math.far, partDone);
  }
  window.__korvexTypeset = typeset;
  function render() {
    // The blocks as the page delivered them, before typesetting changes them:
    // what a later in-place update compares its blocks with.
    if (window.__korvexTrackBlocks) window.__korvexTrackBlocks();
    typeset(document.body ? [document.body] : [], finished);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', render);
  else render();
})();
)JS")
        .arg(javaScriptString(styleSheet));
}

PreviewResources PreviewResources::load(const QString& root)
{
    PreviewResources resources;
    // The two libraries are read independently, so one that is absent does not affect the other.
    resources.katexScript = resourceString(QStringLiteral("katex.min"), QStringLiteral("js"), root);
    resources.mermaidScript = resourceString(QStringLiteral("mermaid.min"), QStringLiteral("js"), root);
    // Missing fonts do not make katexCSS fail, so the render script is still built without them.
    // Without the sheet renderScript stays empty, and then diagrams are not drawn either, even if
    // their library was read.
    if (const auto css = katexCSS(root))
        resources.renderScript = renderScriptText(*css);
    return resources;
}

} // namespace Vellora
