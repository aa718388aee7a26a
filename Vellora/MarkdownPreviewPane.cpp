#include "MarkdownPreviewPane.h"

#include "LinkPolicy.h"
#include "PageBridge.h"
#include "PageCommands.h"
#include "PageFolder.h"
#include "PreviewPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QThreadPool>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>
#include <limits>

namespace Vellora {

namespace {

// How long PDF, snapshot and print wait for the page and its render script.
constexpr int pageReadyTimeoutMs = 30000;

// Pages larger than this are shown from a file: an inline page travels as a
// percent-encoded data address (up to three bytes per byte of markup), which
// the web view caps at 2 MB.
constexpr qsizetype maxInlinePageBytes = 600 * 1000;

// Pages this long are taken apart on a worker thread.
constexpr qsizetype splitOnWorkerChars = 64 * 1024;

// A body this long is shown by its first blocks (a few screens' worth) first;
// the rest is appended in batches once they are drawn.
constexpr qsizetype firstBlocksFirstChars = 160 * 1024;
constexpr qsizetype firstBatchChars = 24 * 1024;
constexpr qsizetype appendBatchChars = 256 * 1024;

// A page this long lays out only the blocks near the viewport.
constexpr qsizetype longPageChars = 1024 * 1024;

// One private profile for every pane: nothing is stored on disk, and pages get
// no access to other local files or to the network beyond their own policy.
QWebEngineProfile* previewProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(); // off the record; lives as long as the process
        QWebEngineSettings* settings = p->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        // Links with schemes the engine does not know (korvex) reach the pane's
        // routing whether or not a user gesture started them; the routing decides.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
        return p;
    }();
    return profile;
}

QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives the page the message handlers its scripts post to, forwards them over
// the web channel (queued until the channel is up), and remembers the last
// uncaught error so that script evaluation can report it.
QString bridgeScript()
{
    return webChannelLibrary() + QStringLiteral(R"JS(
(function () {
  var queue = [], bridge = null;
  function send(call) { if (bridge) call(bridge); else queue.push(call); }
  function handler(name) {
    return { postMessage: function (body) { send(function (b) { b.post(name, body === undefined ? null : body); }); } };
  }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = { mdChanged: handler('mdChanged'), mdClick: handler('mdClick') };
  window.__korvexPreview = {
    rendered: function () { var page = window.__korvexDocument; send(function (b) { b.rendered(page); }); }
  };
  window.addEventListener('error', function (event) { window.__korvexLastError = String(event.message); });
  function connect() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.preview;
      var calls = queue; queue = [];
      calls.forEach(function (call) { call(bridge); });
    });
  }
  if (window.qt && qt.webChannelTransport) connect();
  else document.addEventListener('DOMContentLoaded', connect);
})();
)JS");
}

// The page's side of in-place updates.
//
// Blocks are the body's children as delivered, held by reference: the page's
// own scripts after them and what its libraries append to the body (the
// diagram library's tooltip) are no blocks and stay. A very long page moves
// its blocks into groups once it has them; they are the same blocks. The host says how many
// blocks it delivered; when the page parsed as many (whitespace after the
// body's end tag aside), its blocks carry the host's version for them and the
// host may replace them by index. Otherwise the host sends whole bodies, which
// are compared here by their blocks' markup as delivered; whitespace between
// blocks draws nothing and compares equal whatever it holds.
//
// Every update first checks that the page still holds its blocks and nothing
// else (the user may have typed a paragraph into the editable page), and
// changes nothing and answers false when not: the host then loads the page
// anew. Only the new blocks are typeset.
QString patchScript()
{
    return QStringLiteral(R"JS(
(function () {
  function key(node) {
    if (node.nodeType === 1) return node.outerHTML;
    if (node.nodeType === 3 && !/\S/.test(node.nodeValue)) return '#ws';
    return '#' + node.nodeType + ':' + node.nodeValue;
  }
  function isScript(node) { return node.nodeType === 1 && node.nodeName === 'SCRIPT'; }
  function isWhitespace(node) { return node.nodeType === 3 && !/\S/.test(node.nodeValue); }
  function blocksOf(parent) {
    var blocks = [];
    for (var node = parent.firstChild; node && !isScript(node); node = node.nextSibling) blocks.push(node);
    return blocks;
  }
  function libraryNode(node) {
    return isScript(node) || isWhitespace(node)
      || (node.nodeType === 1 && (/^mermaid/.test(node.className || '') || /^d?mermaid/.test(node.id || '')));
  }
  // A very long page holds its blocks in groups (see groupBlocks); any other
  // page holds them in the body itself.
  var groups = new WeakSet();
  function isGroup(node) { return node.nodeType === 1 && groups.has(node); }
  function intact(body, blocks) {
    var tracked = new Set(blocks);
    for (var i = 0; i < blocks.length; i++) {
      var parent = blocks[i].parentNode;
      if (parent !== body && !(parent && groups.has(parent) && parent.parentNode === body)) return false;
    }
    for (var node = body.firstChild; node; node = node.nextSibling) {
      if (isGroup(node)) {
        for (var child = node.firstChild; child; child = child.nextSibling)
          if (!tracked.has(child)) return false;
      } else if (!tracked.has(node) && !libraryNode(node)) return false;
    }
    return true;
  }
  // A very long page lays out and paints only what is near the viewport, in
  // groups of blocks that the engine skips whole: a body of many thousand
  // blocks costs every frame after an edit a pass over all of them, a body
  // of a few hundred groups does not. A group starts at a heading where it
  // can, so that the space between groups is the heading's own margin.
  var groupBlocks = 50;
  function isHeading(node) { return node.nodeType === 1 && /^H[1-6]$/.test(node.nodeName); }
  function makeGroup(nodes) {
    var group = document.createElement('div');
    group.className = 'korvex-blocks';
    groups.add(group);
    var elements = 0;
    nodes.forEach(function (node) {
      if (node.nodeType === 1) elements++;
      group.appendChild(node);
    });
    // Until it is first drawn, a group is as tall as three lines a block.
    group.style.setProperty('contain-intrinsic-size', 'auto ' + Math.max(3, 3 * elements) + 'em');
    return group;
  }
  // Cuts the nodes, in order, into runs of about groupBlocks elements.
  function runsOf(nodes) {
    var runs = [], run = [], elements = 0;
    nodes.forEach(function (node) {
      if (node.nodeType === 1 && elements >= 2 * groupBlocks || (elements >= groupBlocks && isHeading(node))) {
        runs.push(run);
        run = [];
        elements = 0;
      }
      run.push(node);
      if (node.nodeType === 1) elements++;
    });
    if (run.length) runs.push(run);
    return runs;
  }
  // Puts the nodes into groups in front of `anchor`, a child of the body.
  function insertGroups(body, nodes, anchor) {
    var fragment = document.createDocumentFragment();
    runsOf(nodes).forEach(function (run) { fragment.appendChild(makeGroup(run)); });
    body.insertBefore(fragment, anchor);
  }
  // A group that an edit made far too long is cut again.
  function regroup(group) {
    var elements = group.childElementCount;
    if (elements <= 4 * groupBlocks) return;
    var runs = runsOf(Array.prototype.slice.call(group.childNodes));
    var anchor = group.nextSibling;
    for (var r = 1; r < runs.length; r++) group.parentNode.insertBefore(makeGroup(runs[r]), anchor);
    group.style.setProperty('contain-intrinsic-size', 'auto ' + Math.max(3, 3 * group.childElementCount) + 'em');
  }
  function groupPage(body, blocks) {
    if (!blocks.length || blocks[0].parentNode !== body) return;
    insertGroups(body, blocks, blocks[blocks.length - 1].nextSibling);
  }
  function parse(html) {
    var template = document.createElement('template');
    template.innerHTML = html;
    return Array.prototype.slice.call(template.content.childNodes);
  }
  // Appended blocks waiting for the last batch to be typeset with it.
  var untypeset = [];
  // Puts `fresh` in place of blocks [start, start + removed) and typesets it.
  // Appended blocks ('more', 'last') go below the first screen; those of a
  // long page are typeset all at once after its last batch, so that all of
  // the page is in first.
  function splice(body, start, removed, fresh, appended) {
    var blocks = window.__korvexBlocks;
    var emptied = [];
    for (var r = start; r < start + removed; r++) {
      var parent = blocks[r].parentNode;
      parent.removeChild(blocks[r]);
      if (parent !== body && !parent.firstChild) emptied.push(parent);
    }
    fresh.forEach(function (node) { document.adoptNode(node); });
    // The new blocks go in front of the block after the removed ones, or
    // after the block before them; the first blocks go first in the body.
    var next = start + removed < blocks.length ? blocks[start + removed] : null;
    var previous = start > 0 ? blocks[start - 1] : null;
    var parent = next ? next.parentNode : previous ? previous.parentNode : body;
    var anchor = next || (previous ? previous.nextSibling : body.firstChild);
    if (window.__korvexLongPage && parent !== body && !next && fresh.length > groupBlocks) {
      // Blocks added at the end come in groups of their own.
      insertGroups(body, fresh, parent.nextSibling);
    } else if (window.__korvexLongPage && parent === body && fresh.length) {
      insertGroups(body, fresh, anchor);
    } else {
      var fragment = document.createDocumentFragment();
      fresh.forEach(function (node) { fragment.appendChild(node); });
      parent.insertBefore(fragment, anchor);
      if (parent !== body) regroup(parent);
    }
    emptied.forEach(function (group) { if (!group.firstChild && group.parentNode) group.parentNode.removeChild(group); });
    window.__korvexBlocks = blocks.slice(0, start).concat(fresh, blocks.slice(start + removed));
    if (appended === 'more') {
      Array.prototype.push.apply(untypeset, fresh);
      return;
    }
    var roots = appended === 'last' ? untypeset.concat(fresh) : fresh;
    untypeset = [];
    var rendered = function () { if (window.__korvexPreview) window.__korvexPreview.rendered(); };
    if (window.__korvexTypeset) window.__korvexTypeset(roots, rendered, appended === 'last');
    else rendered();
  }
  function ready(body) {
    if (!body) return false;
    if (!window.__korvexBlocks) window.__korvexTrackBlocks();
    if (intact(body, window.__korvexBlocks)) return true;
    window.__korvexBlocksVersion = -1;
    return false;
  }
  // Called once the delivered page is parsed, before anything is typeset.
  window.__korvexTrackBlocks = function () {
    if (!document.body) return;
    var blocks = blocksOf(document.body);
    var expected = window.__korvexExpectedBlocks;
    var matched = typeof expected === 'number' && expected >= 0 && blocks.length >= expected
      && blocks.slice(expected).every(isWhitespace);
    window.__korvexBlocks = matched ? blocks.slice(0, expected) : blocks;
    window.__korvexBlockKeys = matched ? null : blocks.map(key);
    window.__korvexBlocksVersion = matched ? window.__korvexPageVersion : -1;
    if (window.__korvexLongPage) groupPage(document.body, window.__korvexBlocks);
  };
  // Blocks by index: `html` holds the `count` blocks that replace [start, start + removed).
  // A long page's further blocks come `appended`: 'more', then 'last'.
  window.__korvexReplaceBlocks = function (version, nextVersion, start, removed, html, count, appended) {
    var body = document.body;
    if (!ready(body)) return false;
    var fresh = window.__korvexBlocksVersion === version && start + removed <= window.__korvexBlocks.length
      ? parse(html) : null;
    if (!fresh || fresh.length !== count) {
      window.__korvexBlocksVersion = -1;
      return false;
    }
    splice(body, start, removed, fresh, appended);
    window.__korvexBlockKeys = null;
    window.__korvexBlocksVersion = nextVersion;
    return true;
  };
  // A whole body: the blocks between the common leading and trailing ones are
  // replaced. 'blocks' when the body now holds the `expected` blocks of the
  // host's version, 'body' when its blocks are not the host's.
  window.__korvexPatch = function (html, version, expected) {
    var body = document.body;
    if (!ready(body)) return false;
    var blocks = window.__korvexBlocks;
    // Blocks typeset since they were delivered compare as changed, and are typeset anew.
    var old = window.__korvexBlockKeys || blocks.map(key);
    var fresh = parse(html);
    var keys = fresh.map(key);
    var limit = Math.min(old.length, keys.length);
    var start = 0;
    while (start < limit && old[start] === keys[start]) start++;
    var end = 0;
    while (end < limit - start && old[old.length - 1 - end] === keys[keys.length - 1 - end]) end++;
    splice(body, start, old.length - start - end, fresh.slice(start, keys.length - end));
    window.__korvexBlockKeys = keys;
    var matched = keys.length === expected;
    window.__korvexBlocksVersion = matched ? version : -1;
    return matched ? 'blocks' : 'body';
  };
  // A group keeps the size it last had on screen. Its last block's bottom
  // margin goes: the margins of blocks in two groups add up instead of
  // collapsing, and the next group mostly starts with a heading's wider one.
  // Print and PDF lay out every group.
  document.addEventListener('DOMContentLoaded', function () {
    if (!window.__korvexLongPage) return;
    var style = document.createElement('style');
    style.textContent = '.korvex-blocks { display: block; content-visibility: auto; }'
      + ' .korvex-blocks > :last-child { margin-bottom: 0; }'
      + ' @media print { .korvex-blocks { content-visibility: visible; } }';
    (document.head || document.documentElement).appendChild(style);
  });
})();
)JS");
}

// Whether a page or body holds diagram blocks (the pipeline's form).
bool hasDiagrams(const QString& html)
{
    return html.contains(QLatin1String("class=\"mermaid\""));
}

QWebEngineScript userScript(const QString& name, const QString& source,
                            QWebEngineScript::InjectionPoint point = QWebEngineScript::DocumentReady)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::MainWorld);
    return script;
}

QPageLayout pdfPageLayout()
{
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

} // namespace

MarkdownPreviewPane::MarkdownPreviewPane(const QString& html, const QUrl& baseURL, const QString& resourcePath,
                                         bool editable, Callbacks callbacks)
    : m_editable(editable)
    , m_callbacks(callbacks)
{
    m_view = new QWebEngineView();
    // The page belongs to the pane, so it outlives a view that its host destroyed.
    m_page = new PreviewPage(previewProfile(), this);
    m_view->setPage(m_page);
    // Wherever the page paints none, the host's colour shows: the page is
    // opaque in that colour rather than see-through, because a see-through web
    // view is drawn over the window only when the window is exposed again, so
    // a new page stayed blank until then.
    followHostBackground();
    m_filteredView = m_view.data();
    m_view->installEventFilter(this);
    m_page->setNavigationFilter([this](const QUrl& url, bool isLink) { return routeNavigation(url, isLink); });

    m_bridge = new PageBridge(this);
    m_bridge->onMessage = [this](const QString& name, const QString& body) { receiveMessage(name, body); };
    m_bridge->onRendered = [this](qint64 token) {
        // A late report of an older page or update says nothing about this one.
        if (token != m_reportToken)
            return;
        m_rendered = true;
        // The first blocks of a long page are drawn: the rest follows.
        startAppending();
        runReadyWaiters();
    };
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("preview"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    installScripts(PreviewResources::load(resourcePath.isEmpty() ? QStringLiteral("/") : resourcePath));

    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_loaded = false;
        m_rendered = false;
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, &MarkdownPreviewPane::loadFinished);
    load(html, baseURL);
}

MarkdownPreviewPane::~MarkdownPreviewPane()
{
    invalidate();
    // Whatever waits for the page fails now; a failed PDF may start the next one,
    // which fails in turn.
    m_loadQueued = true;
    while (!m_readyWaiters.empty()) {
        for (auto& waiter : std::exchange(m_readyWaiters, {}))
            waiter(false);
    }
    if (m_view) {
        m_page->setWebChannel(nullptr);
        delete m_view;
    }
}

void MarkdownPreviewPane::followHostBackground()
{
    QColor colour = m_view->palette().color(QPalette::Base);
    colour.setAlpha(255);
    if (m_page->backgroundColor() != colour)
        m_page->setBackgroundColor(colour);
}

bool MarkdownPreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    // The view takes its palette from the host that holds it. Compared as plain
    // objects: while the view is being destroyed, events still reach the filter
    // (its children leaving it), and it is no web view any more.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && watched == m_filteredView)
        followHostBackground();
    return QObject::eventFilter(watched, event);
}

void MarkdownPreviewPane::release()
{
    if (--m_references == 0)
        deleteLater();
}

void MarkdownPreviewPane::installScripts(const PreviewResources& resources)
{
    QWebEngineScriptCollection& scripts = m_page->scripts();
    scripts.insert(userScript(QStringLiteral("korvex-bridge"), bridgeScript(), QWebEngineScript::DocumentCreation));
    scripts.insert(userScript(QStringLiteral("korvex-patch"), patchScript(), QWebEngineScript::DocumentCreation));
    if (resources.katexScript)
        scripts.insert(userScript(QStringLiteral("katex"), *resources.katexScript));

    // Mermaid draws on its own once the page has loaded unless told not to; only
    // the render script may draw. It is large: a page gets it only when it has
    // diagrams (markDocument, patchPage).
    if (resources.mermaidScript)
        m_diagramLibrary = *resources.mermaidScript
            + QStringLiteral("\n;if (window.mermaid) mermaid.initialize({startOnLoad: false});");
    // Inserted with each document (markDocument), after the diagram library.
    m_renderScript = resources.renderScript;
}

void MarkdownPreviewPane::load(const QString& html, const QUrl& baseURL)
{
    const qint64 generation = ++m_renderGeneration;
    m_loadQueued = true;
    QTimer::singleShot(0, this, [this, generation, html, baseURL] {
        if (m_renderGeneration != generation)
            return;
        // An edited page is split against the blocks shown: only the ones
        // around the edit are split again.
        const std::optional<QStringList> shown = m_pageBlocks;
        if (html.size() < splitOnWorkerChars) {
            present(Arrival{generation, html, baseURL, splitPage(html, shown)});
            return;
        }
        // Taking a long page apart takes a while: not on the interface thread.
        QPointer<MarkdownPreviewPane> self(this);
        QThreadPool::globalInstance()->start([self, generation, html, baseURL, shown] {
            Arrival arrival{generation, html, baseURL, splitPage(html, shown)};
            QObject* application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application,
                [self, arrival = std::move(arrival)]() mutable {
                    if (self && self->m_renderGeneration == arrival.generation)
                        self->present(std::move(arrival));
                },
                Qt::QueuedConnection);
        });
    });
}

void MarkdownPreviewPane::present(Arrival arrival)
{
    // The page being appended gets all its blocks first; only the latest
    // page that arrives meanwhile follows.
    if (m_appending && m_loaded) {
        m_deferred = std::move(arrival);
        return;
    }
    // A page that was waiting for the appending may have a newer one behind it.
    m_loadQueued = arrival.generation != m_renderGeneration;
    // The same frame (head, theme, scripts, editable flag) around a new body:
    // the shown page is updated in place, keeping its scroll position and
    // whatever it has typeset already.
    const auto& parts = arrival.parts;
    if (parts && m_loaded && !m_invalidated && m_shownFrame == parts->frame && m_baseURL == arrival.baseURL) {
        if (m_pageBlocks && parts->blocks)
            patchBlocks(arrival);
        else
            patchBody(arrival);
        return;
    }
    loadWhole(arrival, true);
}

void MarkdownPreviewPane::loadWhole(const Arrival& arrival, bool firstBlocksFirst)
{
    const auto& parts = arrival.parts;
    m_shownFrame = parts ? std::optional<PageFrame>(parts->frame) : std::nullopt;
    m_loaded = false;
    m_rendered = false;
    m_baseURL = arrival.baseURL;
    m_pageVersion = arrival.generation;
    m_appending = false;
    m_appendStarted = false;
    m_pageBlocks = parts ? parts->blocks : std::nullopt;
    m_delivered = m_pageBlocks ? m_pageBlocks->size() : 0;
    QString shown = arrival.html;
    // The editable page is never shown in part: an edit in it sends the whole
    // page back as the document.
    const bool editable = m_editable
        || (parts && QStringView(parts->frame.head).sliced(parts->frame.head.lastIndexOf(QLatin1String("<body")))
                         .contains(QLatin1String("contenteditable")));
    if (firstBlocksFirst && m_pageBlocks && !editable && parts->body.size() > firstBlocksFirstChars) {
        qsizetype size = 0;
        qsizetype first = 0;
        while (first < m_pageBlocks->size() && size < firstBatchChars)
            size += m_pageBlocks->at(first++).size();
        if (first < m_pageBlocks->size()) {
            m_delivered = first;
            m_appending = true;
            shown = parts->frame.head + QStringList(m_pageBlocks->mid(0, first)).join(QString()) + parts->frame.tail;
        }
    }
    // The editable page is laid out whole: what it sends back must not hang on
    // what the engine skipped.
    markDocument(arrival.html, m_pageBlocks ? std::optional<qsizetype>(m_delivered) : std::nullopt,
                 !editable && arrival.html.size() > longPageChars);
    showPage(shown, arrival.generation);
}

void MarkdownPreviewPane::bringDiagramLibraryFor(const QString& markup)
{
    // The first diagram of a page shown without them brings the library along.
    if (!m_documentHasDiagramLibrary && !m_diagramLibrary.isEmpty() && hasDiagrams(markup)) {
        m_page->runJavaScript(m_diagramLibrary);
        m_documentHasDiagramLibrary = true;
    }
}

void MarkdownPreviewPane::patchBlocks(const Arrival& arrival)
{
    const QStringList& fresh = *arrival.parts->blocks;
    const BlockChange change = diffBlocks(*m_pageBlocks, fresh);
    const QString inserted = QStringList(fresh.mid(change.start, change.inserted)).join(QString());
    bringDiagramLibraryFor(inserted);
    m_rendered = false;
    const qint64 token = ++m_reportToken;
    // One pass over the placeholders: the markup may hold "%1" of its own.
    const QString script = QStringLiteral("window.__korvexDocument = %1; window.__korvexReplaceBlocks(%2, %3, %4, %5, %6, %7);")
                               .arg(QString::number(token), QString::number(m_pageVersion),
                                    QString::number(arrival.generation), QString::number(change.start),
                                    QString::number(change.removed), PreviewResources::javaScriptString(inserted),
                                    QString::number(change.inserted));
    m_pageBlocks = fresh;
    m_pageVersion = arrival.generation;
    m_delivered = fresh.size();
    QPointer<MarkdownPreviewPane> self(this);
    m_page->runJavaScript(script, [self, arrival](const QVariant& patched) {
        // A newer update went in after this one: it checks the page itself.
        if (!self || self->m_renderGeneration != arrival.generation)
            return;
        if (patched.toBool())
            self->pageShown();
        else
            self->patchBody(arrival);
    });
}

void MarkdownPreviewPane::patchBody(const Arrival& arrival)
{
    const PageParts& parts = *arrival.parts;
    bringDiagramLibraryFor(parts.body);
    m_rendered = false;
    const qint64 token = ++m_reportToken;
    const qsizetype expected = parts.blocks ? parts.blocks->size() : -1;
    m_pageBlocks = parts.blocks;
    m_pageVersion = arrival.generation;
    m_delivered = parts.blocks ? parts.blocks->size() : 0;
    QPointer<MarkdownPreviewPane> self(this);
    m_page->runJavaScript(QStringLiteral("window.__korvexDocument = %1; window.__korvexPatch(%2, %3, %4);")
                              .arg(QString::number(token), PreviewResources::javaScriptString(parts.body),
                                   QString::number(arrival.generation), QString::number(expected)),
                          [self, arrival](const QVariant& patched) {
                              if (!self || self->m_renderGeneration != arrival.generation)
                                  return;
                              const QString outcome = patched.toString();
                              if (outcome == QLatin1String("blocks") || outcome == QLatin1String("body")) {
                                  if (outcome != QLatin1String("blocks"))
                                      self->m_pageBlocks.reset();
                                  self->pageShown();
                                  return;
                              }
                              // The page no longer holds what it was given: load it anew.
                              self->loadWhole(arrival, true);
                          });
}

void MarkdownPreviewPane::startAppending()
{
    if (!m_appending || m_appendStarted || m_invalidated)
        return;
    m_appendStarted = true;
    appendBlocks(appendBatchChars);
}

void MarkdownPreviewPane::appendBlocks(qsizetype budget)
{
    const QStringList& blocks = *m_pageBlocks;
    const qsizetype start = m_delivered;
    qsizetype end = start;
    QString html;
    while (end < blocks.size() && (end == start || html.size() < budget))
        html += blocks[end++];
    m_delivered = end;
    const bool last = end == blocks.size();
    m_appending = !last;
    m_rendered = false;
    const qint64 token = ++m_reportToken;
    const qint64 version = m_pageVersion;
    QPointer<MarkdownPreviewPane> self(this);
    m_page->runJavaScript(QStringLiteral("window.__korvexDocument = %1; window.__korvexReplaceBlocks(%2, %2, %3, 0, %4, %5, '%6');")
                              .arg(QString::number(token), QString::number(version), QString::number(start),
                                   PreviewResources::javaScriptString(html), QString::number(end - start),
                                   last ? QStringLiteral("last") : QStringLiteral("more")),
                          [self, version](const QVariant& appended) {
                              if (!self || self->m_invalidated || self->m_pageVersion != version)
                                  return;
                              if (!appended.toBool()) {
                                  // The page is not what was delivered: all of it, at once.
                                  std::optional<Arrival> latest = std::exchange(self->m_deferred, std::nullopt);
                                  if (latest) {
                                      self->m_loadQueued = latest->generation != self->m_renderGeneration;
                                  } else {
                                      const QString html = self->m_shownFrame->head + self->m_pageBlocks->join(QString())
                                          + self->m_shownFrame->tail;
                                      latest = Arrival{version, html, self->m_baseURL, splitPage(html)};
                                  }
                                  self->loadWhole(*latest, false);
                                  return;
                              }
                              if (self->m_appending)
                                  self->appendBlocks(appendBatchChars);
                          });
    // Updates wait for the last batch; scripts run in the page in order.
    if (last) {
        if (auto deferred = std::exchange(m_deferred, std::nullopt))
            present(std::move(*deferred));
    }
}

void MarkdownPreviewPane::markDocument(const QString& html, std::optional<qsizetype> blocks, bool longPage)
{
    m_reportToken++;
    m_documentHasDiagramLibrary = !m_diagramLibrary.isEmpty() && hasDiagrams(html);
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("korvex-document")))
        scripts.remove(old);
    scripts.insert(userScript(QStringLiteral("korvex-document"),
                              QStringLiteral("window.__korvexDocument = %1; window.__korvexPageVersion = %2; "
                                             "window.__korvexExpectedBlocks = %3; window.__korvexLongPage = %4; "
                                             "window.__korvexDiagramLibraryExpected = %5;")
                                  .arg(m_reportToken)
                                  .arg(m_pageVersion)
                                  .arg(blocks ? *blocks : -1)
                                  .arg(longPage ? QStringLiteral("true") : QStringLiteral("false"))
                                  .arg(m_documentHasDiagramLibrary ? QStringLiteral("true") : QStringLiteral("false")),
                              QWebEngineScript::DocumentCreation));
    for (const QString& name : {QStringLiteral("mermaid"), QStringLiteral("mermaid-ready"), QStringLiteral("korvex-render")}) {
        for (const QWebEngineScript& old : scripts.find(name))
            scripts.remove(old);
    }
    // The diagram library takes longer to start than the rest of the page
    // takes to show: it comes once the page has loaded (or half a second after
    // it is ready), and the render script draws the diagrams once it is in.
    // Its arrival is told apart, so that a library that fails to start still
    // lets the page count as rendered.
    if (m_documentHasDiagramLibrary) {
        scripts.insert(userScript(QStringLiteral("mermaid"), m_diagramLibrary, QWebEngineScript::Deferred));
        scripts.insert(userScript(QStringLiteral("mermaid-ready"),
                                  QStringLiteral("if (window.__korvexDiagramLibraryLoaded) window.__korvexDiagramLibraryLoaded();"),
                                  QWebEngineScript::Deferred));
    }
    if (m_renderScript)
        scripts.insert(userScript(QStringLiteral("korvex-render"), *m_renderScript));
}

void MarkdownPreviewPane::waitForNavigation(void* context, MarkdownPreviewUpdateCallback completion)
{
    m_updateCompletion = completion;
    m_updateCompletionContext = completion ? context : nullptr;
}

void MarkdownPreviewPane::loadFinished(bool ok)
{
    m_loaded = ok;
    if (!ok)
        return;
    // Without the render script no report comes: the rest follows the load.
    if (!m_renderScript)
        startAppending();
    pageShown();
}

void MarkdownPreviewPane::pageShown()
{
    if (!m_invalidated && m_updateCompletion) {
        // Cleared first, so the completion may register the next one.
        const auto completion = std::exchange(m_updateCompletion, nullptr);
        void* context = std::exchange(m_updateCompletionContext, nullptr);
        completion(context);
    }
    runReadyWaiters();
}

void MarkdownPreviewPane::showPage(const QString& html, qint64 generation)
{
    const QByteArray utf8 = html.toUtf8();
    if (!m_pageFolder)
        m_pageFolder = std::make_unique<PageFolder>();
    if (!m_pageFileURL.isEmpty())
        QFile::remove(m_pageFileURL.toLocalFile());
    m_pageFileURL.clear();
    if (utf8.size() <= maxInlinePageBytes) {
        // An inline page without a base URL would have its data address as its
        // own: its links would resolve against an address that holds all of
        // the page, and the engine hashes each of them whole, which makes a
        // table of contents of a few thousand links take seconds to show. It
        // gets the address of a file of the pane's folder instead, never
        // written, whose links map back as those of a page shown from a file.
        if (m_baseURL.isEmpty() && m_pageFolder->isValid())
            m_pageFileURL = QUrl::fromLocalFile(m_pageFolder->filePath(QStringLiteral("page.html")));
        // Nothing to show (a pane made ahead of its first page) is still a
        // document with a doctype: one without is laid out in quirks mode, in
        // which KaTeX, loaded into every document, turns itself off.
        m_page->setHtml(html.isEmpty() ? QStringLiteral("<!doctype html>") : html,
                        m_pageFileURL.isEmpty() ? m_baseURL : m_pageFileURL);
        return;
    }
    // The web view takes an inline page only up to a size its address can
    // hold; a larger one goes through a file only this user can read, in a
    // folder of the pane's own that goes with it.
    const QString path = m_pageFolder->filePath(QStringLiteral("page-%1.html").arg(generation));
    QFile file(path);
    if (!m_pageFolder->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(utf8) != utf8.size() || !file.flush()) {
        qWarning("preview: the page could not be written to %s", qPrintable(path));
        m_page->setHtml(html, m_baseURL);
        return;
    }
    file.close();
    m_pageFileURL = QUrl::fromLocalFile(path);
    m_page->load(m_pageFileURL);
}

QUrl MarkdownPreviewPane::pageAddress() const
{
    if (m_baseURL.isValid() && !m_baseURL.isEmpty())
        return m_baseURL;
    return m_pageFileURL.isEmpty() ? m_page->url() : m_pageFileURL;
}

QUrl MarkdownPreviewPane::addressInDocument(const QUrl& url) const
{
    // Links of a page shown from its file resolve against that file's folder;
    // they mean the same path below the page's base URL.
    if (m_pageFileURL.isEmpty() || !url.isLocalFile())
        return url;
    const QString folder = m_pageFileURL.adjusted(QUrl::RemoveFilename).path();
    if (!url.path().startsWith(folder))
        return url;
    QUrl relative;
    relative.setPath(url.path().mid(folder.size()));
    if (relative.path() == m_pageFileURL.fileName())
        relative.setPath(QString());
    relative.setQuery(url.query());
    relative.setFragment(url.fragment());
    if (m_baseURL.isValid() && !m_baseURL.isEmpty())
        return m_baseURL.resolved(relative);
    return relative.path().isEmpty() ? url : relative;
}

bool MarkdownPreviewPane::routeNavigation(const QUrl& requested, bool isLinkActivation)
{
    // A detached pane routes no links, and follows none either: following one
    // would move the view or hand the address to the desktop.
    if (m_invalidated)
        return !isLinkActivation;
    const QUrl url = addressInDocument(requested);
    switch (decideLink(url, isLinkActivation, pageAddress())) {
    case LinkDecision::allow:
        return true;
    case LinkDecision::jumpInPage: {
        const QString fragment = url.fragment(QUrl::FullyDecoded);
        const QString id = PreviewResources::javaScriptString(fragment);
        m_page->runJavaScript(QStringLiteral("(function(){var e=document.getElementById(%1)||"
                                             "document.getElementsByName(%1)[0];if(e)e.scrollIntoView();})();")
                                  .arg(id));
        return false;
    }
    case LinkDecision::openExternally:
        QDesktopServices::openUrl(url);
        return false;
    case LinkDecision::reportOpen:
        if (m_callbacks.onOpen) {
            const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
            m_callbacks.onOpen(m_callbacks.context, text.constData());
        }
        return false;
    case LinkDecision::cancel:
        return false;
    }
    return false;
}

void MarkdownPreviewPane::receiveMessage(const QString& name, const QString& body)
{
    if (m_invalidated)
        return;
    MarkdownPreviewTextCallback callback = nullptr;
    if (name == QLatin1String("mdChanged"))
        callback = m_callbacks.onChange;
    else if (name == QLatin1String("mdClick"))
        callback = m_callbacks.onClick;
    if (!callback)
        return;
    const QByteArray text = body.toUtf8();
    callback(m_callbacks.context, text.constData());
}

void MarkdownPreviewPane::scrollToRatio(double ratio)
{
    const double clamped = std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
    m_page->runJavaScript(
        QStringLiteral("window.scrollTo(0, Math.max(0, document.body.scrollHeight - window.innerHeight) * ")
        + QString::number(clamped, 'g', 17) + QStringLiteral(");"));
}

void MarkdownPreviewPane::evaluateJavaScript(
    const QString& script, std::function<void(const QVariant&, const std::optional<QString>&)> completion)
{
    // The web view hands back no error, only an empty value. The script runs
    // inside a try statement, whose completion value is the script's own, and
    // what it throws is kept in the page; a script that does not even parse is
    // caught by the page's error listener (installed with the bridge). The
    // three evaluations run in order in the page.
    m_page->runJavaScript(QStringLiteral("window.__korvexLastError = null;"));
    auto value = std::make_shared<QVariant>();
    m_page->runJavaScript(QStringLiteral("try {\n") + script
                              + QStringLiteral("\n} catch (korvexError) { window.__korvexLastError = "
                                               "String(korvexError); undefined; }"),
                          [value](const QVariant& result) { *value = result; });
    m_page->runJavaScript(QStringLiteral("window.__korvexLastError"),
                          [value, completion = std::move(completion)](const QVariant& error) {
                              if (error.typeId() == QMetaType::QString)
                                  completion(QVariant(), error.toString());
                              else
                                  completion(*value, std::nullopt);
                          });
}

void MarkdownPreviewPane::invalidate()
{
    if (m_invalidated)
        return;
    m_invalidated = true;
    m_page->triggerAction(QWebEnginePage::Stop);
    m_bridge->onMessage = nullptr;
    m_updateCompletion = nullptr;
    m_updateCompletionContext = nullptr;
    // The page's registration no longer holds the pane.
    release();
}

void MarkdownPreviewPane::setEditable(bool editable)
{
    m_editable = editable;
    // An edit in the page sends all of it back: it must hold all of it first.
    // The page runs the scripts in order.
    if (editable && m_appending && m_loaded) {
        m_appendStarted = true;
        appendBlocks(std::numeric_limits<qsizetype>::max());
    }
    // Setting it restyles the whole page, even to what it was: only a change is made.
    m_page->runJavaScript(QStringLiteral("(function (editable) { var body = document.body; if (!body) return;"
                                         " var value = body.getAttribute('contenteditable');"
                                         " var now = value !== null && value !== 'false' && value !== 'inherit';"
                                         " if (now !== editable) body.contentEditable = String(editable); })(%1);")
                              .arg(editable ? QStringLiteral("true") : QStringLiteral("false")));
}

void MarkdownPreviewPane::applyCommand(const QString& command)
{
    if (!m_editable)
        return;
    if (const auto script = commandScript(command))
        m_page->runJavaScript(*script);
}

bool MarkdownPreviewPane::pageReady() const
{
    return !m_loadQueued && m_loaded && !m_appending && (m_rendered || !m_renderScript);
}

void MarkdownPreviewPane::whenPageReady(std::function<void(bool)> work)
{
    if (pageReady()) {
        work(true);
        return;
    }
    // Runs once: when the page gets ready, at its own time-out or when the pane goes.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(work));
    auto once = [pending](bool ready) {
        if (auto run = std::exchange(*pending, nullptr))
            run(ready);
    };
    m_readyWaiters.push_back(once);
    QTimer::singleShot(pageReadyTimeoutMs, this, [once] { once(false); });
}

void MarkdownPreviewPane::runReadyWaiters()
{
    if (!pageReady())
        return;
    for (auto& waiter : std::exchange(m_readyWaiters, {}))
        waiter(true);
}

void MarkdownPreviewPane::createPDF(std::function<void(std::optional<QByteArray>)> completion)
{
    // The web view makes one PDF at a time: later requests wait their turn.
    m_pdfJobs.push_back(std::move(completion));
    if (m_pdfJobs.size() == 1)
        startNextPDF();
}

void MarkdownPreviewPane::startNextPDF()
{
    if (m_pdfJobs.empty())
        return;
    const auto finish = [this](std::optional<QByteArray> pdf) {
        auto completion = std::move(m_pdfJobs.front());
        m_pdfJobs.pop_front();
        completion(std::move(pdf));
        startNextPDF();
    };
    whenPageReady([this, finish](bool ready) {
        if (!ready) {
            finish(std::nullopt);
            return;
        }
        QPointer<MarkdownPreviewPane> self(this);
        m_page->printToPdf(
            [self, finish](const QByteArray& pdf) {
                if (self)
                    finish(pdf.isEmpty() ? std::nullopt : std::optional<QByteArray>(pdf));
            },
            pdfPageLayout());
    });
}

void MarkdownPreviewPane::takeSnapshot(std::function<void(std::optional<QByteArray>)> completion)
{
    whenPageReady([this, completion = std::move(completion)](bool ready) {
        if (!ready || !m_view || m_view->width() <= 0 || m_view->height() <= 0) {
            completion(std::nullopt);
            return;
        }
        const QPixmap image = m_view->grab();
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(png);
    });
}

void MarkdownPreviewPane::printPreview()
{
    if (!m_view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_view->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Blocks the caller until the job is done, as the dialog did.
    QEventLoop loop;
    bool finished = false;
    const auto finish = [&finished, &loop] {
        finished = true;
        loop.quit();
    };
    whenPageReady([this, &printer, &loop, finish](bool ready) {
        if (!ready || !m_view) {
            finish();
            return;
        }
        connect(m_view, &QWebEngineView::printFinished, &loop, finish);
        m_view->print(&printer);
    });
    if (!finished)
        loop.exec();
}

} // namespace Vellora
