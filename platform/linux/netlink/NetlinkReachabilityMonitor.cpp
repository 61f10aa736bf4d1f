// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkSocket.h"

#include <linux/rtnetlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// One change (a link coming up, its address, its routes) arrives as several messages within
// a few milliseconds: wait for this much silence before reading the state...
constexpr std::chrono::milliseconds kQuietPeriod{50};
// ...but not longer than this while messages keep coming, so a flapping link is still followed.
constexpr std::chrono::milliseconds kLongestBurst{300};

constexpr std::uint32_t kGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;

}  // namespace

std::unique_ptr<NetlinkReachabilityMonitor> NetlinkReachabilityMonitor::create(QString* error,
                                                                               Options options) {
    std::unique_ptr<netlink::NetlinkSocket> events = netlink::NetlinkSocket::open(kGroups, error);
    if (!events) {
        return nullptr;
    }
    if (options.receiveBufferBytes > 0) {
        events->setReceiveBufferSize(options.receiveBufferBytes);
    }
    std::unique_ptr<netlink::NetlinkSocket> queries = netlink::NetlinkSocket::open(0, error);
    if (!queries) {
        return nullptr;
    }
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        *error = QStringLiteral("eventfd: ") + qt_error_string(errno);
        return nullptr;
    }
    return std::unique_ptr<NetlinkReachabilityMonitor>(new NetlinkReachabilityMonitor(
        std::move(events), std::move(queries), stopFd, std::move(options.sysfsNetRoot)));
}

NetlinkReachabilityMonitor::NetlinkReachabilityMonitor(
    std::unique_ptr<netlink::NetlinkSocket> events, std::unique_ptr<netlink::NetlinkSocket> queries,
    int stopFd, QString sysfsNetRoot)
    : events_(std::move(events)),
      queries_(std::move(queries)),
      stopFd_(stopFd),
      sysfsNetRoot_(std::move(sysfsNetRoot)) {}

NetlinkReachabilityMonitor::~NetlinkReachabilityMonitor() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    ::close(stopFd_);
}

bool NetlinkReachabilityMonitor::start() {
    if (thread_.joinable()) {
        return false;
    }
    try {
        thread_ = std::thread(&NetlinkReachabilityMonitor::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void NetlinkReachabilityMonitor::run() {
    pthread_setname_np(pthread_self(), "netlink-monitor");

    // Messages queued before the first reading are part of it.
    const bool broken = drainEvents() == Drain::Broken;
    netlink::NetworkReading first = netlink::readNetwork(*queries_);
    NetworkState last = first.state;
    post(std::move(first));
    if (broken) {
        return;
    }

    for (;;) {
        switch (waitForEvents(-1)) {
            case Wait::Stop:
            case Wait::Broken:
                return;
            case Wait::Timeout:
                continue;
            case Wait::Events:
                break;
        }
        const Drain drained = drainEvents();
        if (drained == Drain::Broken) {
            return;
        }
        if (drained == Drain::Nothing) {
            continue;
        }
        if (!settle()) {
            return;
        }
        netlink::NetworkReading reading = netlink::readNetwork(*queries_);
        // Only the state counts: the same addresses in a new order go out with the next change.
        if (reading.state != last) {
            last = reading.state;
            post(std::move(reading));
        }
    }
}

NetlinkReachabilityMonitor::Wait NetlinkReachabilityMonitor::waitForEvents(int timeoutMs) {
    pollfd fds[2] = {{events_->fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) {
        return errno == EINTR ? Wait::Timeout : Wait::Broken;
    }
    if (ready == 0) {
        return Wait::Timeout;
    }
    if (fds[1].revents != 0) {
        return Wait::Stop;
    }
    if ((fds[0].revents & POLLNVAL) != 0) {
        return Wait::Broken;
    }
    // POLLERR too: an overrun is reported as a pending error that the next read returns.
    return Wait::Events;
}

NetlinkReachabilityMonitor::Drain NetlinkReachabilityMonitor::drainEvents() {
    Drain result = Drain::Nothing;
    for (;;) {
        netlink::ByteView datagram;
        std::uint32_t senderPort = 0;
        switch (events_->receive(&datagram, &senderPort)) {
            case netlink::NetlinkSocket::Receive::Empty:
                return result;
            case netlink::NetlinkSocket::Receive::Failed:
                return Drain::Broken;
            case netlink::NetlinkSocket::Receive::Overrun:
                // Messages were lost: only a full reading can tell what changed.
                overruns_.fetch_add(1);
                result = Drain::Changed;
                break;
            case netlink::NetlinkSocket::Receive::Datagram:
                // Only the kernel speaks for the network's state.
                if (senderPort == 0 && netlink::announcesStateChange(datagram)) {
                    result = Drain::Changed;
                }
                break;
        }
    }
}

bool NetlinkReachabilityMonitor::settle() {
    const Clock::time_point burstEnd = Clock::now() + kLongestBurst;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(burstEnd - Clock::now());
        if (left.count() <= 0) {
            return true;
        }
        switch (waitForEvents(static_cast<int>(std::min(left, kQuietPeriod).count()))) {
            case Wait::Stop:
            case Wait::Broken:
                return false;
            case Wait::Timeout:
                return true;
            case Wait::Events:
                if (drainEvents() == Drain::Broken) {
                    return false;
                }
                break;
        }
    }
}

void NetlinkReachabilityMonitor::post(netlink::NetworkReading reading) {
    // Sysfs is read here, so that the main thread has nothing left to ask the system.
    NetworkSnapshot snapshot{reading.state.flags, std::move(reading.addresses),
                             reading.state.ipv6Flags, reading.state.routeInterface,
                             reading.state.ipv6RouteInterface};
    if (snapshot.flags) {
        snapshot.flags = withVpnFlag(*snapshot.flags, sysfsNetRoot_, reading.state.routeInterface);
    }
    if (snapshot.ipv6Flags) {
        snapshot.ipv6Flags =
            withVpnFlag(*snapshot.ipv6Flags, sysfsNetRoot_, reading.state.ipv6RouteInterface);
    }
    readInterfaceKinds(snapshot.addresses, sysfsNetRoot_);
    // Queued to the main thread; dropped there if this object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, state = std::move(reading.state), snapshot = std::move(snapshot)] {
            lastPostedState_ = state;
            lastPostedSnapshot_ = snapshot;
            emit reachabilityChanged(snapshot);
        },
        Qt::QueuedConnection);
}
