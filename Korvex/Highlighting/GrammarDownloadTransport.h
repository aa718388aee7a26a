#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class QNetworkAccessManager;

// The network side of grammar downloads: one GET of a whole body, and one
// download of a pack with progress, cancellation and time-outs (30 s without
// data, 60 s for a whole transfer). Only HTTPS goes out, and file URLs are
// read directly. Requests run on the transport's own thread; every callback
// comes on that thread, never on the caller's.
class GrammarDownloadTransport {
public:
    GrammarDownloadTransport();
    ~GrammarDownloadTransport(); // aborts what runs; no callback comes afterwards
    GrammarDownloadTransport(const GrammarDownloadTransport&) = delete;
    GrammarDownloadTransport& operator=(const GrammarDownloadTransport&) = delete;

    // A file URL, or HTTPS (scheme in any letter case).
    bool allows(const QUrl& url) const;
    // Lets plain HTTP through, for tests against a server on the loopback address.
    void allowPlainHTTPForTesting(bool allowed) { m_allowsPlainHTTP = allowed; }
    // The whole-transfer limit, shortened by tests.
    void setTransferLimitForTesting(int milliseconds) { m_transferLimit = milliseconds; }

    // The body the server sent (an error page included), none when no response came.
    void fetch(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion);

    struct Outcome {
        std::optional<QByteArray> data;
        std::optional<Platform::Error> error;
        bool cancelled = false;
    };
    class Task {
    public:
        virtual ~Task() = default;
        // Ends the download with a cancelled outcome, unless it has ended.
        virtual void cancel() = 0;
    };
    // Progress reports bytes so far and the expected total (-1 when the server
    // gives no length); `finish` is called exactly once. A URL the transport
    // does not allow finishes at once with the error "Grammar downloads require
    // HTTPS" (domain "Korvex.GrammarManager", code 3) and no request is made.
    std::shared_ptr<Task> download(const QUrl& url, std::function<void(qint64, qint64)> progress,
                                   std::function<void(Outcome)> finish);

private:
    class Worker;
    class DownloadTask;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    bool m_allowsPlainHTTP = false;
    int m_transferLimit = 60'000;
};
