/*
 * Fetches grammar data over the network or from local files. The public calls check the URL first
 * and post network requests to a worker object on a separate thread, where the access manager, the
 * replies and their timers live. A download shares a task object between caller and worker: the
 * caller can only ask for cancellation, and the worker turns whatever ends the reply into one
 * outcome. Cancellation and time-outs both abort the reply, so flags on the task tell them apart.
 */
#include "GrammarDownloadTransport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

constexpr int idleLimit = 30'000;

std::optional<QByteArray> readLocalFile(const QUrl& url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    // When no data moves for this long, Qt aborts the reply, which then reports
    // OperationCanceledError just as after a call to abort().
    request.setTransferTimeout(idleLimit);
    // Never from HTTPS down to HTTP on a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

// The status code is present once a server has answered, whatever the code, so a 404 counts as a
// response and a failed connection does not.
bool hasResponse(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

// Lives on the transport's thread and owns its network access manager.
class GrammarDownloadTransport::Worker : public QObject {
public:
    // Call only on the worker's thread. The manager is made on first use because the Worker itself
    // is constructed on another thread, and the manager must belong to the thread that uses it.
    QNetworkAccessManager* network()
    {
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        return m_network;
    }

private:
    QNetworkAccessManager* m_network = nullptr;
};

// The reply pointer and the two plain flags are touched only on the worker's thread and need no
// lock; the cancel flag is atomic because cancel() sets it from the caller's thread.
class GrammarDownloadTransport::DownloadTask : public GrammarDownloadTransport::Task {
public:
    explicit DownloadTask(Worker* worker) : m_worker(worker) {}
    void cancel() override
    {
        // Set before the abort is posted: a download not yet started sees the flag and sends
        // nothing, and a running one is aborted and reported as cancelled.
        m_cancelRequested = true;
        QMetaObject::invokeMethod(m_worker, [this, keep = m_self.lock()] {
            if (m_reply)
                m_reply->abort();
        });
    }

    Worker* m_worker;
    // Lets cancel() hold the task until its posted call has run; a strong pointer here would keep
    // the task alive forever.
    std::weak_ptr<DownloadTask> m_self;
    QPointer<QNetworkReply> m_reply;
    std::atomic<bool> m_cancelRequested = false;
    bool m_timedOut = false;
    bool m_finished = false;
};

GrammarDownloadTransport::GrammarDownloadTransport()
    : m_thread(new QThread)
    , m_worker(new Worker)
{
    m_thread->setObjectName(QStringLiteral("Korvex.grammar-downloads"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

// Must not run on the transport's own thread, so not from a network callback: the blocking call
// below would wait for itself.
GrammarDownloadTransport::~GrammarDownloadTransport()
{
    // The worker (and with it every reply) is deleted on its own thread before it stops.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool GrammarDownloadTransport::allows(const QUrl& url) const
{
    if (url.isLocalFile())
        return true;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (m_allowsPlainHTTP && scheme == QLatin1String("http"));
}

void GrammarDownloadTransport::fetch(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion)
{
    if (!allows(url)) {
        completion(std::nullopt);
        return;
    }
    if (url.isLocalFile()) {
        completion(readLocalFile(url));
        return;
    }
    // Copied here so that the worker's thread never reads the member.
    const int limit = m_transferLimit;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, url, limit, completion = std::move(completion)] {
        QNetworkReply* reply = worker->network()->get(requestFor(url));
        // With the reply as context the timer goes when the reply is deleted, so it cannot fire
        // for a finished transfer.
        QTimer::singleShot(limit, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
            reply->deleteLater();
            completion(hasResponse(reply) ? std::optional(reply->readAll()) : std::nullopt);
        });
    });
}

std::shared_ptr<GrammarDownloadTransport::Task>
GrammarDownloadTransport::download(const QUrl& url, std::function<void(qint64, qint64)> progress,
                                   std::function<void(Outcome)> finish)
{
    auto task = std::make_shared<DownloadTask>(m_worker);
    task->m_self = task;
    if (!allows(url)) {
        finish({std::nullopt,
                Platform::Error::make(QStringLiteral("Korvex.GrammarManager"), 3,
                                      QStringLiteral("Grammar downloads require HTTPS")),
                false});
        return task;
    }
    if (url.isLocalFile()) {
        finish({readLocalFile(url), std::nullopt, false});
        return task;
    }
    const int limit = m_transferLimit;
    // The posted call and the reply's handlers hold the task, so the download goes on even if the
    // caller drops the returned pointer.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, task, url, limit, progress = std::move(progress),
                                         finish = std::move(finish)] {
        if (task->m_cancelRequested) {
            finish({std::nullopt, std::nullopt, true});
            return;
        }
        QNetworkReply* reply = worker->network()->get(requestFor(url));
        task->m_reply = reply;
        QTimer::singleShot(limit, reply, [task, reply] {
            // Set before abort(), since the finished handler that reads it can run inside that
            // call.
            task->m_timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 received, qint64 total) { progress(received, total); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [task, reply, url, finish] {
            // Deletion waits for the event loop, so the reply can still be read below.
            reply->deleteLater();
            if (task->m_finished)
                return;
            task->m_finished = true;
            // Tested first because a cancelled reply also carries OperationCanceledError and would
            // otherwise be reported as a time-out.
            if (task->m_cancelRequested) {
                finish({std::nullopt, std::nullopt, true});
            } else if (task->m_timedOut || reply->error() == QNetworkReply::OperationCanceledError) {
                // Aborted by neither side: the idle or the whole-transfer limit ran out.
                finish({std::nullopt, Platform::Error::make(QStringLiteral("Korvex.GrammarManager"), 4,
                                                            QStringLiteral("The request timed out.")),
                        false});
            } else if (hasResponse(reply) && reply->error() != QNetworkReply::OperationCanceledError) {
                // Whatever body came, an error page included: the digest check judges it.
                finish({reply->readAll(), std::nullopt, false});
            } else {
                // No HTTP answer at all, such as an unknown host: Qt's own error number and text
                // are passed on.
                finish({std::nullopt,
                        Platform::Error::make(QStringLiteral("Korvex.GrammarManager"), int(reply->error()),
                                              reply->errorString()),
                        false});
            }
        });
    });
    return task;
}
