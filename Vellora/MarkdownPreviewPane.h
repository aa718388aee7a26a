#pragma once

#include "PageBlocks.h"
#include "PreviewResources.h"
#include "Vellora.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QWebChannel;

namespace Vellora {

class PageBridge;
class PageFolder;
class PreviewPage;

// One preview page in its own web view. Used on the main thread only.
//
// A page with the frame of the shown one (head, theme, scripts, editable flag)
// updates the shown page in place: its body's top-level blocks are compared
// with the shown ones here, and only the blocks that changed reach the page,
// by index. The page confirms that it still holds the blocks it was given;
// when it does not (the user typed into the editable page, the parser split
// the markup otherwise), the whole body goes in and is compared there, and
// failing that the page is loaded anew. A long page that is not editable
// shows its first blocks first and gets the rest appended in batches; it
// counts as ready only once all of it is in and drawn. A very long page that
// is not editable holds its blocks in groups of a few dozen and lays out and
// paints only the groups near the viewport, so an edit lays out one group and
// not every block again.
//
// Lifetime: reference counted. Creation hands out one reference to the caller;
// the page's message registration holds another until invalidate() drops it, so
// a pane is destroyed only after it has been invalidated and released.
class MarkdownPreviewPane : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        void* context = nullptr;
        MarkdownPreviewTextCallback onChange = nullptr;
        MarkdownPreviewTextCallback onClick = nullptr;
        MarkdownPreviewTextCallback onOpen = nullptr;
    };

    MarkdownPreviewPane(const QString& html, const QUrl& baseURL, const QString& resourcePath, bool editable,
                        Callbacks callbacks);
    ~MarkdownPreviewPane() override;

    void retain() { ++m_references; }
    void release();

    QWebEngineView* view() const { return m_view; }

    // Queues a load; of the loads queued before the event loop gets to them only
    // the last reaches the web view.
    void load(const QString& html, const QUrl& baseURL);
    // The pending one-shot completion, run at the next successful load finish.
    void waitForNavigation(void* context, MarkdownPreviewUpdateCallback completion);
    void scrollToRatio(double ratio);
    // Raw outcome of a script: the value (invalid for undefined) or the error text.
    void evaluateJavaScript(const QString& script,
                            std::function<void(const QVariant& value, const std::optional<QString>& error)> completion);
    void invalidate();

    void setEditable(bool editable);
    void applyCommand(const QString& command);

    // Each completes later with the bytes, or none on failure.
    void createPDF(std::function<void(std::optional<QByteArray>)> completion);
    void takeSnapshot(std::function<void(std::optional<QByteArray>)> completion);
    void printPreview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Paints where the page paints none in the base colour of the view's
    // palette, which the view takes from its host.
    void followHostBackground();
    void installScripts(const PreviewResources& resources);
    bool routeNavigation(const QUrl& requested, bool isLinkActivation);
    void showPage(const QString& html, qint64 generation);
    QUrl addressInDocument(const QUrl& url) const;
    void receiveMessage(const QString& name, const QString& body);
    void loadFinished(bool ok);
    // The latest page is on screen (loaded, or updated in place): its completion runs.
    void pageShown();
    // A page taken apart, on its way to the view.
    struct Arrival {
        qint64 generation = 0;
        QString html;
        QUrl baseURL;
        std::optional<PageParts> parts;
    };
    void present(Arrival arrival);
    // Loads the page anew; a long page that is not editable shows its first blocks first.
    void loadWhole(const Arrival& arrival, bool firstBlocksFirst);
    void patchBlocks(const Arrival& arrival);
    void patchBody(const Arrival& arrival);
    void startAppending();
    // Appends the next blocks of about `budget` characters; the last batch
    // ends the appending.
    void appendBlocks(qsizetype budget);
    void bringDiagramLibraryFor(const QString& markup);
    // Runs the work once the latest requested page has loaded and its render
    // script has finished; false after the time-out.
    void whenPageReady(std::function<void(bool ready)> work);
    bool pageReady() const;
    void runReadyWaiters();
    QUrl pageAddress() const;
    // Tells the next document which load it is, so its render report can be matched,
    // and which page libraries it needs.
    // `blocks` is how many top-level blocks the page is delivered with, or
    // none when they are not known. A long page lays out only the blocks near
    // the viewport.
    void markDocument(const QString& html, std::optional<qsizetype> blocks, bool longPage);
    void startNextPDF();

    int m_references = 2; // the caller's and the page registration's
    bool m_invalidated = false;
    qint64 m_renderGeneration = 0;
    bool m_loadQueued = false;
    bool m_loaded = false;
    bool m_rendered = false;
    std::optional<QString> m_renderScript; // none: math and diagrams are not drawn
    QString m_diagramLibrary;              // empty when the library is missing
    bool m_documentHasDiagramLibrary = false;
    bool m_editable = false;
    QUrl m_baseURL;
    std::optional<PageFrame> m_shownFrame; // around the body of the page last loaded whole
    // The body's blocks as the page holds them, once it has all of them; none
    // when the page's blocks are not known here. The page tells its blocks
    // apart by version: the generation of the load or update that made them.
    std::optional<QStringList> m_pageBlocks;
    qint64 m_pageVersion = 0;
    // A long page being appended: how many of its leading blocks are in the page.
    bool m_appending = false;
    bool m_appendStarted = false;
    qsizetype m_delivered = 0;
    // The latest page that arrived while the shown one was still being appended.
    std::optional<Arrival> m_deferred;
    // The number the page sends back with its rendered report; a new one for
    // every load, update and appended batch, so that only the report of the
    // latest counts.
    qint64 m_reportToken = 0;
    // The address of a page shown without its base URL: the file a large page
    // is shown from, or for an inline page without a base URL a file name of
    // the pane's folder that is never written; empty otherwise.
    QUrl m_pageFileURL;
    std::unique_ptr<PageFolder> m_pageFolder;
    Callbacks m_callbacks;
    MarkdownPreviewUpdateCallback m_updateCompletion = nullptr;
    void* m_updateCompletionContext = nullptr;
    QPointer<QWebEngineView> m_view;
    QPointer<QObject> m_filteredView; // m_view as a plain object, for the event filter
    PreviewPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    PageBridge* m_bridge = nullptr;
    std::vector<std::function<void(bool)>> m_readyWaiters;
    std::deque<std::function<void(std::optional<QByteArray>)>> m_pdfJobs;
};

} // namespace Vellora
