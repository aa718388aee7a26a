#include "MarkdownPreviewPane.h"

#include "LinkPolicy.h"
#include "PageBridge.h"
#include "PageCommands.h"
#include "PreviewPage.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

namespace Vellora {

namespace {

// How long PDF, snapshot and print wait for the page and its render script.
constexpr int pageReadyTimeoutMs = 30000;

// Pages larger than this are shown from a file: an inline page travels as a
// percent-encoded data address (up to three bytes per byte of markup), which
// the web view caps at 2 MB.
constexpr qsizetype maxInlinePageBytes = 600 * 1000;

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

// Replaces the page's body in place: the top-level blocks that differ from the
// shown ones (compared by their markup as delivered) are swapped between the
// common leading and trailing blocks, the rest stays as it is, typeset and
// scrolled. Only the new blocks are typeset.
//
// Blocks are the body's children as delivered, held by reference: the page's
// own scripts after them and what its libraries append to the body (the
// diagram library's tooltip) are no blocks and stay. Whitespace between blocks
// draws nothing and compares equal whatever it holds. False when the body holds
// a node that is neither (the user typed into the editable page) or a block
// left it: the caller reloads.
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
  function blocksOf(parent) {
    var blocks = [];
    for (var node = parent.firstChild; node && !isScript(node); node = node.nextSibling) blocks.push(node);
    return blocks;
  }
  function libraryNode(node) {
    return isScript(node) || (node.nodeType === 3 && !/\S/.test(node.nodeValue))
      || (node.nodeType === 1 && (/^mermaid/.test(node.className || '') || /^d?mermaid/.test(node.id || '')));
  }
  // Called once the delivered page is parsed, before anything is typeset.
  window.__korvexTrackBlocks = function () {
    if (!document.body) return;
    window.__korvexBlocks = blocksOf(document.body);
    window.__korvexBlockKeys = window.__korvexBlocks.map(key);
  };
  window.__korvexPatch = function (html) {
    var body = document.body;
    if (!body) return false;
    if (!window.__korvexBlocks) window.__korvexTrackBlocks();
    var blocks = window.__korvexBlocks, old = window.__korvexBlockKeys;
    var tracked = new Set(blocks);
    for (var i = 0; i < blocks.length; i++) if (blocks[i].parentNode !== body) return false;
    for (var node = body.firstChild; node; node = node.nextSibling)
      if (!tracked.has(node) && !libraryNode(node)) return false;
    var template = document.createElement('template');
    template.innerHTML = html;
    var fresh = Array.prototype.slice.call(template.content.childNodes);
    var keys = fresh.map(key);
    var limit = Math.min(old.length, keys.length);
    var start = 0;
    while (start < limit && old[start] === keys[start]) start++;
    var end = 0;
    while (end < limit - start && old[old.length - 1 - end] === keys[keys.length - 1 - end]) end++;
    var anchor = end > 0 ? blocks[old.length - end]
      : blocks.length ? blocks[blocks.length - 1].nextSibling : body.firstChild;
    for (var r = start; r < old.length - end; r++) body.removeChild(blocks[r]);
    var added = fresh.slice(start, keys.length - end);
    var fragment = document.createDocumentFragment();
    added.forEach(function (node) { fragment.appendChild(document.adoptNode(node)); });
    body.insertBefore(fragment, anchor);
    window.__korvexBlocks = blocks.slice(0, start).concat(added, blocks.slice(old.length - end));
    window.__korvexBlockKeys = keys;
    var rendered = function () { if (window.__korvexPreview) window.__korvexPreview.rendered(); };
    if (window.__korvexTypeset) window.__korvexTypeset(added, rendered);
    else rendered();
    return true;
  };
})();
)JS");
}

// The page split around its body's content: what comes before (the opening
// body tag included) and after it. None when the page has no body tags.
using PageFrame = MarkdownPreviewPane::Frame;
std::optional<std::pair<PageFrame, QString>> splitPage(const QString& html)
{
    const qsizetype open = html.indexOf(QLatin1String("<body"));
    const qsizetype openEnd = open < 0 ? -1 : html.indexOf(u'>', open);
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
    if (openEnd < 0 || close < openEnd)
        return std::nullopt;
    return std::pair{PageFrame{html.left(openEnd + 1), html.mid(close)}, html.mid(openEnd + 1, close - openEnd - 1)};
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
    // The host's background shows wherever the page paints none.
    m_page->setBackgroundColor(Qt::transparent);
    m_page->setNavigationFilter([this](const QUrl& url, bool isLink) { return routeNavigation(url, isLink); });

    m_bridge = new PageBridge(this);
    m_bridge->onMessage = [this](const QString& name, const QString& body) { receiveMessage(name, body); };
    m_bridge->onRendered = [this](qint64 generation) {
        // A late report of an older page says nothing about this one.
        if (generation != m_renderGeneration)
            return;
        m_rendered = true;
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
        m_loadQueued = false;
        auto parts = splitPage(html);
        // The same frame (head, theme, scripts, editable flag) around a new body:
        // the shown page is updated in place, keeping its scroll position and
        // whatever it has typeset already.
        if (parts && m_loaded && m_invalidated == false && m_shownFrame == parts->first && m_baseURL == baseURL) {
            patchPage(parts->second, html, generation);
            return;
        }
        m_shownFrame = parts ? std::optional<PageFrame>(parts->first) : std::nullopt;
        m_loaded = false;
        m_rendered = false;
        m_baseURL = baseURL;
        markDocument(generation, html);
        showPage(html, generation);
    });
}

void MarkdownPreviewPane::patchPage(const QString& body, const QString& html, qint64 generation)
{
    m_rendered = false;
    QPointer<MarkdownPreviewPane> self(this);
    // The first diagram of a page shown without them brings the library along.
    if (!m_documentHasDiagramLibrary && !m_diagramLibrary.isEmpty() && hasDiagrams(body)) {
        m_page->runJavaScript(m_diagramLibrary);
        m_documentHasDiagramLibrary = true;
    }
    m_page->runJavaScript(QStringLiteral("window.__korvexDocument = %1; window.__korvexPatch(%2) === true;")
                              .arg(generation)
                              .arg(PreviewResources::javaScriptString(body)),
                          [self, html, generation](const QVariant& patched) {
                              if (!self || self->m_renderGeneration != generation)
                                  return;
                              if (patched.toBool()) {
                                  self->pageShown();
                                  return;
                              }
                              // The page no longer holds what it was given: load it anew.
                              self->m_loaded = false;
                              self->markDocument(generation, html);
                              self->showPage(html, generation);
                          });
}

void MarkdownPreviewPane::markDocument(qint64 generation, const QString& html)
{
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("korvex-document")))
        scripts.remove(old);
    scripts.insert(userScript(QStringLiteral("korvex-document"),
                              QStringLiteral("window.__korvexDocument = %1;").arg(generation),
                              QWebEngineScript::DocumentCreation));
    // Scripts of one injection point run in the order they were inserted: the
    // diagram library, when the page needs it, goes before the render script.
    for (const QString& name : {QStringLiteral("mermaid"), QStringLiteral("korvex-render")}) {
        for (const QWebEngineScript& old : scripts.find(name))
            scripts.remove(old);
    }
    m_documentHasDiagramLibrary = !m_diagramLibrary.isEmpty() && hasDiagrams(html);
    if (m_documentHasDiagramLibrary)
        scripts.insert(userScript(QStringLiteral("mermaid"), m_diagramLibrary));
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
    if (utf8.size() <= maxInlinePageBytes) {
        m_pageFileURL.clear();
        m_page->setHtml(html, m_baseURL);
        return;
    }
    // The web view takes an inline page only up to a size its address can hold;
    // a larger one goes through a file only this user can read, in a folder of
    // the pane's own that goes with it.
    if (!m_pageFolder)
        m_pageFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvex-preview-XXXXXX"));
    if (!m_pageFileURL.isEmpty())
        QFile::remove(m_pageFileURL.toLocalFile());
    const QString path = m_pageFolder->filePath(QStringLiteral("page-%1.html").arg(generation));
    QFile file(path);
    if (!m_pageFolder->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(utf8) != utf8.size() || !file.flush()) {
        qWarning("preview: the page could not be written to %s", qPrintable(path));
        m_pageFileURL.clear();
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
    m_page->runJavaScript(QStringLiteral("document.body.contentEditable = ")
                          + (editable ? QStringLiteral("true") : QStringLiteral("false")) + u';');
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
    return !m_loadQueued && m_loaded && (m_rendered || !m_renderScript);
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
