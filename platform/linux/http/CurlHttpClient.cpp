#include "platform/linux/http/CurlHttpClient.h"

#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <limits>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The most redirects followed before a request fails.
constexpr long kMaxRedirects = 16;
// Idle connections kept for the next request. Lookups go one at a time to one server; without
// a cap, curl keeps up to four per request that was in flight, so a burst of lookups would leave
// hundreds of TLS connections open for good.
constexpr long kMaxIdleConnections = 4;
// How long the worker sleeps at most when nothing happens; curl's own timers wake it earlier.
// While transfers run, curl's own timers cut the wait shorter where they need to.
constexpr int kBusyPollMilliseconds = 1000;
// With nothing to do the thread sleeps until a request or the stop wakes it: an idle program
// must not wake up at all.
constexpr int kIdlePollMilliseconds = std::numeric_limits<int>::max();

// A header line cannot hold line breaks; a stray one would start a header of its own.
QByteArray headerValue(QByteArray value) {
    for (char& c : value) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return value;
}

}  // namespace

// Owns the multi handle and every easy handle, and touches them on its own thread only
// (curl_multi_wakeup is the one call made from elsewhere).
class CurlHttpClient::Worker {
public:
    using Post = std::function<void(quint64 id, HttpReply reply)>;

    Worker(const Options& options, Post post) : options_(options), post_(std::move(post)) {
        if (!options_.acceptLanguage.isEmpty()) {
            const QByteArray line = "Accept-Language: " + headerValue(options_.acceptLanguage);
            headers_ = curl_slist_append(headers_, line.constData());
        }
        // curl's own "Accept: */*" is not one of ours: it is left out.
        headers_ = curl_slist_append(headers_, "Accept:");
        multi_ = curl_multi_init();
        if (multi_) {
            curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
        }
        if (multi_ && headers_) {
            thread_ = std::thread([this] { run(); });
        }
    }

    ~Worker() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        if (thread_.joinable()) {
            curl_multi_wakeup(multi_);
            thread_.join();
        }
        if (multi_) {
            curl_multi_cleanup(multi_);
        }
        curl_slist_free_all(headers_);
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The transfer stops and posts nothing; a request not yet started never starts.
    void cancel(quint64 id) {
        if (!thread_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            cancelled_.push_back(id);
        }
        curl_multi_wakeup(multi_);
    }

    void enqueue(quint64 id, QByteArray url) {
        if (!thread_.joinable()) {
            post_(id,
                  HttpReply{std::nullopt, 0, QStringLiteral("the HTTP client could not start")});
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            incoming_.push_back({id, std::move(url)});
        }
        curl_multi_wakeup(multi_);
    }

private:
    struct Request {
        quint64 id;
        QByteArray url;
    };

    struct Transfer {
        quint64 id = 0;
        qint64 maxBodySize = 0;
        CURL* easy = nullptr;
        QByteArray body;
        bool oversized = false;
        char error[CURL_ERROR_SIZE] = {};
    };

    static size_t receive(char* data, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        if (transfer->body.size() + static_cast<qint64>(length) > transfer->maxBodySize) {
            transfer->oversized = true;
            return 0;  // aborts the transfer
        }
        transfer->body.append(data, static_cast<qsizetype>(length));
        return length;
    }

    void run() {
        for (;;) {
            std::vector<Request> requests;
            std::vector<quint64> cancelled;
            {
                const std::lock_guard lock(mutex_);
                if (stopping_) {
                    break;
                }
                requests.swap(incoming_);
                cancelled.swap(cancelled_);
            }
            for (Request& request : requests) {
                if (std::find(cancelled.cbegin(), cancelled.cend(), request.id) ==
                    cancelled.cend()) {
                    start(request);
                }
            }
            for (const quint64 id : cancelled) {
                stop(id);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            finishDone();
            curl_multi_poll(multi_, nullptr, 0,
                            running > 0 ? kBusyPollMilliseconds : kIdlePollMilliseconds, nullptr);
        }
        // Shutting down: what is still running is dropped.
        for (auto& transfer : transfers_) {
            curl_multi_remove_handle(multi_, transfer->easy);
            curl_easy_cleanup(transfer->easy);
        }
        transfers_.clear();
    }

    void start(const Request& request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->id = request.id;
        transfer->maxBodySize = options_.maxBodySize;
        transfer->easy = curl_easy_init();
        if (!transfer->easy) {
            post_(request.id, HttpReply{std::nullopt, 0, QStringLiteral("curl_easy_init failed")});
            return;
        }
        CURL* easy = transfer->easy;
        const long stallSeconds =
            std::max<long>(1, static_cast<long>((options_.stallTimeout.count() + 999) / 1000));

        curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Sent as it stands; curl decodes the codings it names. (An empty value would make curl
        // send a list of its own.)
        if (!options_.acceptEncoding.isEmpty()) {
            const QByteArray acceptEncoding = headerValue(options_.acceptEncoding);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, acceptEncoding.constData());
        }
        const QByteArray userAgent = headerValue(options_.userAgent);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
        if (!options_.caFile.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.toLocal8Bit().constData());
        }
        if (!options_.caPath.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_CAPATH, options_.caPath.toLocal8Bit().constData());
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options_.stallTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        // From the start, connecting and redirects included. (0 would mean no limit.)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         std::max<long>(1, static_cast<long>(options_.totalTimeout.count())));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::receive);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);

        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            post_(request.id,
                  HttpReply{std::nullopt, 0, QStringLiteral("curl_multi_add_handle failed")});
            return;
        }
        transfers_.push_back(std::move(transfer));
    }

    void stop(quint64 id) {
        const auto found =
            std::find_if(transfers_.begin(), transfers_.end(),
                         [id](const std::unique_ptr<Transfer>& t) { return t->id == id; });
        if (found == transfers_.end()) {
            return;
        }
        curl_multi_remove_handle(multi_, (*found)->easy);
        curl_easy_cleanup((*found)->easy);
        transfers_.erase(found);
    }

    void finishDone() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            const auto found = std::find_if(
                transfers_.begin(), transfers_.end(),
                [easy](const std::unique_ptr<Transfer>& t) { return t->easy == easy; });
            if (found == transfers_.end()) {
                continue;
            }
            std::unique_ptr<Transfer> transfer = std::move(*found);
            transfers_.erase(found);

            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            HttpReply reply;
            reply.statusCode = static_cast<int>(status);
            if (result == CURLE_OK) {
                reply.body = std::move(transfer->body);
            } else if (transfer->oversized) {
                reply.error =
                    QStringLiteral("the body is larger than %1 bytes").arg(transfer->maxBodySize);
            } else {
                reply.error = QString::fromUtf8(
                    transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(result));
            }
            // The connection stays in the multi handle's cache for the next request.
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
            post_(transfer->id, std::move(reply));
        }
    }

    const Options options_;
    const Post post_;
    curl_slist* headers_ = nullptr;
    CURLM* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;  // worker thread only

    std::mutex mutex_;
    std::vector<Request> incoming_;   // guarded by mutex_
    std::vector<quint64> cancelled_;  // guarded by mutex_
    bool stopping_ = false;           // guarded by mutex_

    std::thread thread_;  // last: starts after everything above is ready
};

CurlHttpClient::CurlHttpClient(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttpClient::~CurlHttpClient() {
    // The worker stops before anything it posts to could go; replies it already queued are
    // dropped, and so are the events that announce them, with this object's posted events.
    worker_.reset();
    completions_.clear();
    curl_global_cleanup();
}

HttpClient::RequestId CurlHttpClient::get(const QUrl& url, Completion completion) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!worker_) {
        worker_ = std::make_unique<Worker>(options_, [this](quint64 id, HttpReply reply) {
            {
                const std::lock_guard lock(finishedMutex_);
                finished_.emplace_back(id, std::move(reply));
            }
            QMetaObject::invokeMethod(this, "deliverFinished", Qt::QueuedConnection);
        });
    }
    const quint64 id = nextId_++;
    completions_.emplace(id, std::move(completion));
    worker_->enqueue(id, url.toEncoded());
    return id;
}

void CurlHttpClient::cancel(RequestId id) {
    Q_ASSERT(QThread::currentThread() == thread());
    // A reply already on its way finds no completion and is dropped.
    if (completions_.erase(id) > 0 && worker_) {
        worker_->cancel(id);
    }
}

void CurlHttpClient::deliverFinished() {
    std::vector<std::pair<quint64, HttpReply>> finished;
    {
        const std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
    }
    for (const auto& [id, reply] : finished) {
        const auto found = completions_.find(id);
        if (found == completions_.end()) {
            continue;
        }
        // Out of the table first: the completion may send the next request.
        Completion completion = std::move(found->second);
        completions_.erase(found);
        if (completion) {
            completion(reply);
        }
    }
}
