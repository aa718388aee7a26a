#pragma once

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

class QTemporaryDir;
class QWebChannel;

namespace Vellora {

class PageBridge;
class PreviewPage;

// One preview page in its own web view. Used on the main thread only.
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

    // A page around its body: everything before the body's content (the
    // opening body tag included) and after it.
    struct Frame {
        QString head;
        QString tail;
        friend bool operator==(const Frame&, const Frame&) = default;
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

private:
    void installScripts(const PreviewResources& resources);
    bool routeNavigation(const QUrl& requested, bool isLinkActivation);
    void showPage(const QString& html, qint64 generation);
    QUrl addressInDocument(const QUrl& url) const;
    void receiveMessage(const QString& name, const QString& body);
    void loadFinished(bool ok);
    // The latest page is on screen (loaded, or updated in place): its completion runs.
    void pageShown();
    void patchPage(const QString& body, const QString& html, qint64 generation);
    // Runs the work once the latest requested page has loaded and its render
    // script has finished; false after the time-out.
    void whenPageReady(std::function<void(bool ready)> work);
    bool pageReady() const;
    void runReadyWaiters();
    QUrl pageAddress() const;
    // Tells the next document which load it is, so its render report can be matched,
    // and which page libraries it needs.
    void markDocument(qint64 generation, const QString& html);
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
    std::optional<Frame> m_shownFrame; // around the body of the page last loaded whole
    QUrl m_pageFileURL; // the file a large page is shown from; empty for an inline page
    std::unique_ptr<QTemporaryDir> m_pageFolder;
    Callbacks m_callbacks;
    MarkdownPreviewUpdateCallback m_updateCompletion = nullptr;
    void* m_updateCompletionContext = nullptr;
    QPointer<QWebEngineView> m_view;
    PreviewPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    PageBridge* m_bridge = nullptr;
    std::vector<std::function<void(bool)>> m_readyWaiters;
    std::deque<std::function<void(std::optional<QByteArray>)>> m_pdfJobs;
};

} // namespace Vellora
