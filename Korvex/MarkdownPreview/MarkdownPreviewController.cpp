/*
 * Turns Markdown render requests into pages shown in one library pane hosted by this widget.
 * render() numbers the request, builds the HTML on a background queue and comes back to the main
 * thread in pageArrived(), which drops outdated pages and passes accepted ones to ensurePane(). A
 * completion moves from m_pendingCompletion to renderCompletion when its own page is accepted, and
 * runs from the library's load report or, without a pane, from a timer. m_handle gates the pane
 * operations: ensurePane() sets it and releasePane() clears it.
 */
#include "MarkdownPreviewController.h"

#include "MarkdownKitLoader.h"
#include "WebEngineReadiness.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/Foundation/Dispatch.h>

#include <QRandomGenerator>
#include <QUrlQuery>

#include <memory>

namespace {

QUrl folderURL(const std::optional<QString>& folder)
{
    if (!folder || folder->isEmpty())
        return {};
    // The trailing slash makes relative links resolve inside the folder: against /a/b the link
    // x.png would become /a/x.png, against /a/b/ it is /a/b/x.png.
    return QUrl::fromLocalFile(folder->endsWith(u'/') ? *folder : *folder + u'/');
}

} // namespace

MarkdownPreviewController::MarkdownPreviewController(QWidget* parent)
    : QWidget(parent)
{
    // Four 32-bit words give 16 random bytes, which Base64 turns into 24 characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_nonce = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64());
}

MarkdownPreviewController::~MarkdownPreviewController()
{
    // Done while the widget still stands, because the QWidget destructor would delete the pane's
    // view as a child.
    releasePane();
}

void MarkdownPreviewController::render(MarkdownRenderRequest request, std::function<void()> completion)
{
    const quint64 number = m_sequence.begin();
    if (request.nonce.isEmpty())
        request.nonce = m_nonce;
    // An earlier completion is dropped, never run.
    renderCompletion = nullptr;
    // Kept apart from renderCompletion, which the load report runs, so that an older page still
    // loading cannot set off this render's completion.
    m_pendingCompletion = std::move(completion);
    m_pendingCompletionNumber = number;
    const QUrl baseURL = folderURL(request.baseFolder);
    // The job may outlive the controller, so it holds a guarded pointer that is tested only back
    // on the main thread, and its own share of the cache.
    QPointer<MarkdownPreviewController> self(this);
    Platform::Dispatch::globalAsync([self, number, baseURL, cache = m_formatCache, request = std::move(request)] {
        QString html = MarkdownPageRenderer::renderPage(request, cache.get());
        Platform::Dispatch::mainAsync([self, number, baseURL, editable = request.editable, html = std::move(html)] {
            if (self)
                self->pageArrived(number, html, baseURL, editable);
        });
    });
    // The page job is already queued and still arrives; api() binds nothing after a refusal, so
    // the completion then runs through the delay in pageArrived().
    if (const std::optional<QString>& refusal = WebEngineReadiness::refusal()) {
        showRefusal(*refusal);
        return;
    }
    // The engine starts while the page is built.
    if (!m_handle && !m_spareClaim)
        m_spareClaim = MarkdownPreviewSparePane::shared().claim(false);
}

void MarkdownPreviewController::pageArrived(quint64 number, const QString& html, const QUrl& baseURL, bool editable)
{
    if (!m_sequence.accept(number))
        return;
    // If page 1 is accepted while render 2 is pending, the numbers differ: page 1 is shown without
    // a completion and page 2 gets it.
    const bool ownsCompletion = m_pendingCompletion && m_pendingCompletionNumber == number;
    if (ownsCompletion) {
        renderCompletion = std::exchange(m_pendingCompletion, nullptr);
        m_pendingCompletionNumber = 0;
    }
    // ensurePane() also returns false for a page that was shown without a completion, so ownership
    // is tested too before falling back to the timer.
    if (ensurePane(html, baseURL, editable, ownsCompletion) || !ownsCompletion)
        return;
    // No pane reports this page's load (there is no library): the completion
    // runs after a fixed delay all the same.
    QPointer<MarkdownPreviewController> self(this);
    Platform::Dispatch::mainAsyncAfter(firstCompletionDelay, [self] {
        if (!self)
            return;
        // Taken out before it runs, so it runs once; a render started during the delay has already
        // cleared it.
        if (auto completion = std::exchange(self->renderCompletion, nullptr))
            completion();
    });
}

bool MarkdownPreviewController::ensurePane(const QString& html, const QUrl& baseURL, bool editable,
                                           bool withCompletion)
{
    const auto& api = MarkdownKitLoader::api();
    if (!api)
        return false;
    // The callbacks see their context as the callback target, not as the widget.
    void* context = static_cast<MarkdownPreviewCallbackTarget*>(this);
    const QByteArray page = html.toUtf8();
    const QByteArray base = baseURL.isEmpty() ? QByteArray() : baseURL.toString(QUrl::FullyEncoded).toUtf8();
    if (!m_handle) {
        // The claim is given up only after take(), so the spare stays claimed until it is handed
        // over.
        auto lease = MarkdownPreviewSparePane::shared().take();
        m_spareClaim.reset();
        if (!lease)
            return false;
        m_handle = lease->handle;
        m_relay = std::move(lease->relay);
        // Set before the update below, so that callbacks from the new page find this controller.
        m_relay->target = this;
        attachPaneView();
    }
    api->setEditable(m_handle, editable ? 1 : 0);
    api->update(m_handle, page.constData(), base.constData(), context,
                withCompletion ? markdownUpdateCallback : nullptr);
    return withCompletion;
}

void MarkdownPreviewController::attachPaneView()
{
    const auto& api = MarkdownKitLoader::api();
    if (auto* view = static_cast<QWidget*>(api->view(m_handle))) {
        // setParent() hides a widget, hence the show() below; the geometry is set here because
        // resizeEvent() only follows later size changes.
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
        m_paneView = view;
    }
}

void MarkdownPreviewController::showRefusal(const QString& source)
{
    // Made at the first refusal and reused after that; the widget owns it as its parent.
    if (!m_refusalNotice) {
        m_refusalNotice = new QLabel(this);
        m_refusalNotice->setWordWrap(true);
        m_refusalNotice->setAlignment(Qt::AlignCenter);
        m_refusalNotice->setMargin(24);
        // The variable to set can be copied from it.
        m_refusalNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_refusalNotice->setGeometry(rect());
    }
    m_refusalNotice->setText(Localization::string(source));
    m_refusalNotice->show();
}

void MarkdownPreviewController::applyCommand(const QString& command)
{
    const auto& api = MarkdownKitLoader::api();
    // The handle is set only once a first page has arrived, so earlier commands are dropped, not
    // queued.
    if (m_handle && api)
        api->applyCommand(m_handle, command.toUtf8().constData());
}

void MarkdownPreviewController::scrollToRatio(double ratio)
{
    const auto& api = MarkdownKitLoader::api();
    if (m_handle && api)
        api->scrollToRatio(m_handle, ratio);
}

void MarkdownPreviewController::print()
{
    const auto& api = MarkdownKitLoader::api();
    if (m_handle && api)
        api->print(m_handle);
}

void MarkdownPreviewController::invalidate()
{
    if (!m_handle || !MarkdownKitLoader::api())
        return;
    releasePane();
    m_spareClaim.reset();
    renderCompletion = nullptr;
    m_pendingCompletion = nullptr;
    m_sequence.reset();
}

void MarkdownPreviewController::releasePane()
{
    const auto& api = MarkdownKitLoader::api();
    if (!m_handle || !api)
        return;
    // Cleared first, so that a nested call during the teardown stops at the check above.
    void* pane = std::exchange(m_handle, nullptr);
    // The view belongs to the pane: it leaves this host before the pane goes.
    if (m_paneView) {
        m_paneView->hide();
        m_paneView->setParent(nullptr);
    }
    m_paneView = nullptr;
    // The relay outlives both calls, since callbacks may still go through it until the pane is
    // invalidated.
    api->invalidate(pane);
    api->release(pane);
    // No callback comes after the pane was invalidated.
    m_relay.reset();
}

void MarkdownPreviewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_paneView)
        m_paneView->setGeometry(rect());
    if (m_refusalNotice)
        m_refusalNotice->setGeometry(rect());
}

void MarkdownPreviewController::receiveOpenRequest(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !onOpenFile)
        return;
    // Local files are handled before the scheme test, and any query on them is ignored.
    if (url.isLocalFile()) {
        onOpenFile(url.toLocalFile(), 1);
        return;
    }
    if (url.scheme().toLower() != QLatin1String("korvex"))
        return;
    const QUrlQuery query(url);
    const QString path = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    if (path.isEmpty())
        return;
    bool ok = false;
    const int line = query.queryItemValue(QStringLiteral("line"), QUrl::FullyDecoded).toInt(&ok, 10);
    onOpenFile(path, ok ? line : 1);
}

void MarkdownPreviewController::repostPageSource(std::function<void(std::optional<QString>)> completion)
{
    if (!m_handle || !MarkdownKitLoader::api()) {
        completion(std::nullopt);
        return;
    }
    markdownEvaluate(m_handle,
                     QStringLiteral("window.__korvexEditablePage ? window.__korvexEditablePage.repost() : null"),
                     [completion = std::move(completion)](Platform::Result<QJsonValue> result) {
                         // A page without the editable object answers null, which ends as none,
                         // just like a script error or any other non-string result.
                         if (result && result->isString())
                             completion(result->toString());
                         else
                             completion(std::nullopt);
                     });
}

void MarkdownPreviewController::evaluateJavaScriptForTesting(
    const QString& script, std::function<void(Platform::Result<QJsonValue>)> completion)
{
    if (!m_handle || !MarkdownKitLoader::api()) {
        completion(std::unexpected(MarkdownKitLoader::notLoadedError()));
        return;
    }
    markdownEvaluate(m_handle, script, std::move(completion));
}

void MarkdownPreviewController::exportPDF(MarkdownRenderRequest request,
                                          std::function<void(std::optional<QByteArray>)> completion)
{
    // Off screen and never in a window; deleted once the bytes are handed on.
    auto* controller = new MarkdownPreviewController();
    controller->setAttribute(Qt::WA_DontShowOnScreen);
    controller->setGeometry(0, 0, 900, 1200);
    QPointer<MarkdownPreviewController> weak(controller);
    // Shared ending for success and failure. The bytes are already a copy of their own, so the
    // pane can go before they are handed on; deleteLater() is used because this runs inside a call
    // from the controller or its pane.
    auto finish = [weak, completion = std::move(completion)](std::optional<QByteArray> pdf) {
        if (weak) {
            weak->invalidate();
            weak->deleteLater();
        }
        completion(std::move(pdf));
    };
    // These override whatever the caller asked for, so the exported page is read-only, without raw
    // HTML, remote images or a theme.
    request.editable = false;
    request.allowRawHTML = false;
    request.allowRemoteImages = false;
    request.theme.reset();
    controller->render(std::move(request), [weak, finish = std::move(finish)]() mutable {
        const auto& api = MarkdownKitLoader::api();
        // Without the library the completion still runs after the delay, finds no handle and
        // reports none.
        if (!weak || !weak->handle() || !api) {
            finish(std::nullopt);
            return;
        }
        // The box takes the ending over, and markdownDataCallback() frees it after running it.
        api->createPDF(weak->handle(), MarkdownDataBox::pass(std::move(finish)), markdownDataCallback);
    });
}

void MarkdownPreviewController::printOffscreen(MarkdownRenderRequest request)
{
    auto* controller = new MarkdownPreviewController();
    controller->setAttribute(Qt::WA_DontShowOnScreen);
    controller->setGeometry(0, 0, 900, 1200);
    QPointer<MarkdownPreviewController> weak(controller);
    request.editable = false;
    request.allowRawHTML = false;
    request.allowRemoteImages = false;
    request.theme.reset();
    controller->render(std::move(request), [weak] {
        if (!weak)
            return;
        // Printing comes before invalidate(), which clears the handle print() needs; without a
        // pane it does nothing and the controller is still deleted.
        weak->print();
        weak->invalidate();
        weak->deleteLater();
    });
}
