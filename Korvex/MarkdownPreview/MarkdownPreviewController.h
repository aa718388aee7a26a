#pragma once

#include "MarkdownPreviewCallbacks.h"
#include "MarkdownPreviewSparePane.h"
#include "MarkdownRenderSequence.h"

#include <Korvex/Markdown/MarkdownFormatCache.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QByteArray>
#include <QLabel>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Owns one pane of the preview library and renders Markdown into it. The page
// is built on a background thread; every render is numbered, so a page that
// finishes after a newer one was shown is dropped. The first page goes into
// the spare pane (MarkdownPreviewSparePane), whose making starts as soon as
// the first render is asked for, so the web engine starts while the page is
// built; later pages reload it in place. The widget is the pane's host: the
// pane's view fills it.
//
// Without the preview library nothing is shown; the operations degrade as the
// binding says (MarkdownKitLoader). When the library is there but its web engine
// cannot start in this process, the widget says why in one line instead. Main thread only; the library calls back on
// the main thread, through the pane's relay to this controller, so the pane is
// invalidated and released before the controller goes.
class MarkdownPreviewController : public QWidget, public MarkdownPreviewCallbackTarget {
    Q_OBJECT
public:
    // The delay after which a render's completion runs when no pane reports
    // its load (there is no library).
    static constexpr double firstCompletionDelay = 0.35;

    explicit MarkdownPreviewController(QWidget* parent = nullptr);
    ~MarkdownPreviewController() override;

    // The pane, or none before the first page and after invalidate().
    void* handle() const { return m_handle; }
    QWidget* paneView() const { return m_paneView; }
    // The line that stands in for the page when the web engine cannot start;
    // none before the first render and while the engine can.
    QLabel* refusalNotice() const { return m_refusalNotice; }

    // Renders the request (the base URL is the request's folder). The completion
    // runs once the page has loaded, in a new pane (the spare it took over) as
    // in one already shown; without the library 0.35 s after the page was
    // built. A later render drops an earlier completion.
    void render(MarkdownRenderRequest request, std::function<void()> completion = {});
    // Takes the spare pane over for the first page, or reloads the pane;
    // `withCompletion` hands the pending completion to the library's load
    // report. Whether it did (false without a pane).
    bool ensurePane(const QString& html, const QUrl& baseURL, bool editable, bool withCompletion);
    // An editing command of the editable page ("bold", "link|…", "table|4|3").
    void applyCommand(const QString& command);
    void scrollToRatio(double ratio);
    // Runs the print dialog for the page as shown; nothing without a pane.
    void print();
    // Tears the pane down; a pending completion is dropped. A later render makes a new pane.
    void invalidate();

    // A followed file or korvex link: "korvex:…?path=P&line=N" opens P at line N
    // (1 when missing or no integer); a file URL opens its path at line 1.
    void receiveOpenRequest(const QString& url) override;
    std::function<void(const QString& path, int line)> onOpenFile;

    // Asks the editable page to post its source once more through the same
    // way as every edit ("mdChanged") and reports that source: once that post
    // has come in, every key the page took before has reached the host. None
    // when there is no pane or the page takes no edits.
    void repostPageSource(std::function<void(std::optional<QString>)> completion);

    void evaluateJavaScriptForTesting(const QString& script,
                                      std::function<void(Platform::Result<QJsonValue>)> completion);

    // Renders into an off-screen controller whose view is 900 × 1200 and hands
    // over the PDF of the whole page (the library waits for math and diagrams),
    // or none when there is no library or no PDF.
    static void exportPDF(MarkdownRenderRequest request, std::function<void(std::optional<QByteArray>)> completion);
    // Renders into an off-screen controller and prints it once shown.
    static void printOffscreen(MarkdownRenderRequest request);

    const MarkdownRenderSequence& renderSequence() const { return m_sequence; }
    // The page of render `number` arrives (the background job's delivery).
    void pageArrived(quint64 number, const QString& html, const QUrl& baseURL, bool editable);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void releasePane();
    void attachPaneView();
    void showRefusal(const QString& source);

    // One script nonce for every page of this pane, so that successive pages
    // share their frame and the library can update the shown one in place.
    QString m_nonce;
    // The previous page's formatted blocks, lent to the next render: an edit
    // formats only the blocks around it. Shared with the render jobs, which
    // may outlive the controller.
    std::shared_ptr<MarkdownFormatCache> m_formatCache = std::make_shared<MarkdownFormatCache>();
    void* m_handle = nullptr;
    // The page's own callbacks reach this controller through its pane's relay.
    std::unique_ptr<MarkdownPreviewPaneRelay> m_relay;
    // Held from the first render until its page takes the spare over.
    MarkdownPreviewSparePane::Claim m_spareClaim;
    QPointer<QWidget> m_paneView;
    QPointer<QLabel> m_refusalNotice;
    MarkdownRenderSequence m_sequence;
    // The completion of the latest render until its page is shown.
    std::function<void()> m_pendingCompletion;
    quint64 m_pendingCompletionNumber = 0;
};
