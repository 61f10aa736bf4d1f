// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkSocket.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace netlink {

namespace {

// Big enough for any one datagram the kernel sends on NETLINK_ROUTE (dumps come in parts of
// at most 32 KiB).
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
// The kernel answers at once; this only bounds a wait that should never happen.
constexpr std::chrono::milliseconds kReplyTimeout{2000};

QString systemError(const char* call, int error) {
    return QString::fromLatin1(call) + QStringLiteral(": ") + qt_error_string(error);
}

}  // namespace

std::unique_ptr<NetlinkSocket> NetlinkSocket::open(std::uint32_t groups, QString* error) {
    // SOCK_NONBLOCK lets receive() report an empty queue at once; the waiting is left to poll() in
    // exchange().
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        *error = systemError("socket(AF_NETLINK, NETLINK_ROUTE)", errno);
        return nullptr;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    socklen_t length = sizeof local;
    // nl_pid is still 0 here, so the kernel picks the port during bind() and getsockname() must
    // follow to learn it. The error text is built before close(), which may overwrite errno.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        *error = systemError("bind(AF_NETLINK)", errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<NetlinkSocket>(new NetlinkSocket(fd, local.nl_pid));
}

NetlinkSocket::NetlinkSocket(int fd, std::uint32_t port)
    : fd_(fd), port_(port), sequence_(0), buffer_(kReceiveBufferSize) {}

NetlinkSocket::~NetlinkSocket() {
    ::close(fd_);
}

bool NetlinkSocket::setReceiveBufferSize(int bytes) {
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

// On Failed, errno still holds the reason from recvfrom(), and exchange() reads it straight after
// the call. The output parameters are written only for Datagram.
NetlinkSocket::Receive NetlinkSocket::receive(ByteView* datagram, std::uint32_t* senderPort) {
    sockaddr_nl sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t size;
    do {
        // MSG_TRUNC: the datagram's real size, so a cut one is noticed.
        size = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
    } while (size < 0 && errno == EINTR);
    if (size < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Receive::Empty;
        }
        // ENOBUFS is how netlink says that the socket's queue overflowed and messages were lost;
        // the socket itself stays usable.
        return errno == ENOBUFS ? Receive::Overrun : Receive::Failed;
    }
    // With MSG_TRUNC the size can exceed what was stored: a datagram of 70000 bytes returns 70000
    // while only 65536 are in the buffer.
    if (static_cast<std::size_t>(size) > buffer_.size()) {
        // Cut short: what arrived cannot be trusted; report it like a lost message.
        return Receive::Overrun;
    }
    *datagram = ByteView(buffer_.data(), static_cast<std::size_t>(size));
    *senderPort = sender.nl_pid;
    return Receive::Datagram;
}

// The sequence must be the one written in the request's header, since the collector is given it,
// along with this socket's port, to pick out the reply. Messages are handed over only when the
// reply is complete; every failure returns with error set and no messages.
NetlinkSocket::Reply NetlinkSocket::exchange(const Bytes& request, std::uint32_t sequence,
                                             bool dump) {
    Reply reply;
    // nl_pid stays 0, which addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, request.data(), request.size(), 0,
                        reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        reply.error = errno;
        return reply;
    }

    ReplyCollector collector(sequence, port_, dump);
    // One deadline covers the whole reply, however many parts a dump has: if the first part takes
    // 1500 ms, the wait for the next lasts 500 ms at most.
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    while (collector.status() == ReplyCollector::Status::NeedMore) {
        ByteView datagram;
        std::uint32_t senderPort = 0;
        switch (receive(&datagram, &senderPort)) {
            case Receive::Datagram:
                collector.feed(datagram, senderPort);
                // Goes back to the loop's condition, so queued datagrams are taken one after
                // another without a poll() between them.
                continue;
            case Receive::Overrun:
                reply.error = ENOBUFS;
                return reply;
            case Receive::Failed:
                reply.error = errno;
                return reply;
            case Receive::Empty:
                // Leaves only the switch: an empty queue leads on to the wait below.
                break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a whole millisecond left already counts as a
        // timeout.
        if (left.count() <= 0) {
            reply.error = ETIMEDOUT;
            return reply;
        }
        pollfd readable{fd_, POLLIN, 0};
        // A timeout (0) or EINTR is no error here: the loop tries receive() once more, and the
        // deadline check above then decides.
        if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            reply.error = errno;
            return reply;
        }
    }
    // Only this branch copies kernelError, so a caller can tell the kernel's refusal from a local
    // failure such as ETIMEDOUT.
    if (collector.status() == ReplyCollector::Status::Failed) {
        reply.error = collector.error();
        reply.kernelError = collector.kernelError();
        return reply;
    }
    reply.interrupted = collector.interrupted();
    reply.messages = collector.takeMessages();
    return reply;
}

}  // namespace netlink
