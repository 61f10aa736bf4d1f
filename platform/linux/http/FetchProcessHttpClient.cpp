// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/FetchProcessHttpClient.h"

#include "platform/linux/http/FetchExchange.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcHttp, "tarnwick.http")

// How long a killed fetch program may take to be reaped; SIGKILL leaves it no say.
constexpr int kReapMilliseconds = 5000;

// Disconnected first: a process killed here reports nothing to anyone. The fetch program leads
// a process group of its own (its number is the program's pid), which goes with it, also when
// the program ended by itself and left children behind. The number stays taken while a member
// lives, and an emptied one comes round again only after the whole pid range: this signal
// reaches no one else's group.
void stopProcess(QProcess* process, pid_t group) {
    process->disconnect();
    if (group > 0) {
        ::kill(-group, SIGKILL);
    }
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(kReapMilliseconds);
    }
}

}  // namespace

struct FetchProcessHttpClient::Fetch {
    QByteArray url;
    QProcess* process = nullptr;  // a child of the client
    pid_t group = 0;              // its process group, once started
    QTimer deadline;
    QByteArray output;
};

QString FetchProcessHttpClient::bundledFetchProgram(const QString& bundlePath) {
    return bundlePath + QStringLiteral("/Contents/libexec/tarnwick-fetch");
}

FetchProcessHttpClient::FetchProcessHttpClient(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

FetchProcessHttpClient::~FetchProcessHttpClient() {
    // Killed and reaped here, before this object goes: no orphan, no zombie, no signal later.
    // Replies already queued go with this object's posted events.
    for (auto& [id, fetch] : running_) {
        stopProcess(fetch->process, fetch->group);
    }
    running_.clear();
    completions_.clear();
}

HttpClient::RequestId FetchProcessHttpClient::get(const HttpRequest& request,
                                                  Completion completion) {
    Q_ASSERT(QThread::currentThread() == thread());
    const quint64 id = nextId_++;
    completions_.emplace(id, std::move(completion));
    waiting_.push_back({id, request.url.toEncoded(), request.family});
    startWaiting();
    return id;
}

void FetchProcessHttpClient::cancel(RequestId id) {
    Q_ASSERT(QThread::currentThread() == thread());
    // A reply already queued finds no completion and is dropped.
    if (completions_.erase(id) == 0) {
        return;
    }
    if (const auto found = running_.find(id); found != running_.end()) {
        stopProcess(found->second->process, found->second->group);
        found->second->process->deleteLater();
        running_.erase(found);
    }
    std::erase_if(waiting_, [id](const Waiting& request) { return request.id == id; });
    startWaiting();
}

void FetchProcessHttpClient::startWaiting() {
    // A start that fails at once finishes its request and comes back here.
    if (startingWaiting_) {
        return;
    }
    startingWaiting_ = true;
    while (!waiting_.empty() && running_.size() < std::size_t(std::max(1, options_.maxProcesses))) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        start(next.id, next.url, next.family);
    }
    startingWaiting_ = false;
}

void FetchProcessHttpClient::start(RequestId id, const QByteArray& url, IpFamily family) {
    auto fetch = std::make_unique<Fetch>();
    fetch->url = url;
    auto* process = new QProcess(this);
    fetch->process = process;
    fetch->deadline.setSingleShot(true);
    fetch->deadline.setInterval(options_.totalTimeout + options_.processGrace);
    connect(&fetch->deadline, &QTimer::timeout, this, [this, id] { onDeadline(id); });
    running_.emplace(id, std::move(fetch));

    connect(process, &QProcess::readyReadStandardOutput, this, [this, id] { onOutput(id); });
    connect(process, &QProcess::finished, this, [this, id] { onFinished(id); });
    connect(process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            onStartFailed(id);
        }
    });
    // What the fetch program says on stderr belongs in this program's log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t parent = ::getpid();
    // In the child before exec (the fork happens on this, the main, thread: the signal comes
    // when the forking thread ends). A parent gone already would never send it. A group of its
    // own, so that whatever it starts can be ended with it; in a background group of a
    // terminal, its messages to our stderr must not stop it (SIGTTOU under `stty tostop`).
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
    });
    process->start(options_.fetchProgram, {QStringLiteral("--parent"), QString::number(parent)},
                   QIODevice::ReadWrite);
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;  // it failed to start, and has finished
    }
    found->second->group = static_cast<pid_t>(process->processId());
    found->second->deadline.start();
    FetchRequestValues values;
    values.url = url;
    values.family = family;
    values.acceptEncoding = options_.acceptEncoding;
    values.acceptLanguage = options_.acceptLanguage;
    values.userAgent = options_.userAgent;
    values.caFile = options_.caFile;
    values.caPath = options_.caPath;
    values.connectTimeout = options_.connectTimeout;
    values.stallTimeout = options_.stallTimeout;
    values.totalTimeout = options_.totalTimeout;
    values.maxBodySize = options_.maxBodySize;
    process->write(fetchRequestText(values));
    process->closeWriteChannel();
}

void FetchProcessHttpClient::onOutput(RequestId id) {
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    Fetch& fetch = *found->second;
    fetch.output += fetch.process->readAllStandardOutput();
    const qint64 limit = options_.maxBodySize + kFetchAnswerHeadAllowance;
    if (fetch.output.size() > limit) {
        fail(id, QStringLiteral("the fetch program wrote more than %1 bytes").arg(limit));
    }
}

void FetchProcessHttpClient::onFinished(RequestId id) {
    onOutput(id);
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    const QProcess& process = *found->second->process;
    if (process.exitStatus() != QProcess::NormalExit) {
        fail(id, QStringLiteral("the fetch program was killed or crashed"));
        return;
    }
    if (process.exitCode() != 0) {
        fail(id,
             QStringLiteral("the fetch program ended with exit status %1").arg(process.exitCode()));
        return;
    }
    QString why;
    std::optional<HttpReply> reply =
        parseFetchAnswer(found->second->output, options_.maxBodySize, &why);
    if (!reply) {
        fail(id, QStringLiteral("the fetch program's answer is malformed: %1").arg(why));
        return;
    }
    finish(id, std::move(*reply));
}

void FetchProcessHttpClient::onStartFailed(RequestId id) {
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    fail(id, QStringLiteral("the fetch program %1 could not start: %2")
                 .arg(options_.fetchProgram, found->second->process->errorString()));
}

void FetchProcessHttpClient::onDeadline(RequestId id) {
    const auto limit = options_.totalTimeout + options_.processGrace;
    fail(id, QStringLiteral("the fetch program did not answer within %1 ms").arg(limit.count()));
}

void FetchProcessHttpClient::fail(RequestId id, const QString& why) {
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    qCWarning(lcHttp, "the request for %s failed: %s", found->second->url.constData(),
              qUtf8Printable(why));
    finish(id, HttpReply{std::nullopt, 0, why});
}

void FetchProcessHttpClient::finish(RequestId id, HttpReply reply) {
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    // Possibly inside one of the process's own signals: it goes later.
    stopProcess(found->second->process, found->second->group);
    found->second->process->deleteLater();
    running_.erase(found);
    QMetaObject::invokeMethod(
        this, [this, id, reply = std::move(reply)] { deliver(id, reply); }, Qt::QueuedConnection);
    startWaiting();
}

void FetchProcessHttpClient::deliver(RequestId id, const HttpReply& reply) {
    const auto found = completions_.find(id);
    if (found == completions_.end()) {
        return;
    }
    // Out of the table first: the completion may send the next request.
    Completion completion = std::move(found->second);
    completions_.erase(found);
    if (completion) {
        completion(reply);
    }
}
