// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReachabilityMonitor.h"
#include "platform/linux/netlink/NetworkState.h"
#include "platform/linux/system/InterfaceKind.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace netlink {
class NetlinkSocket;
struct NetworkReading;
}  // namespace netlink

// Watches the kernel's link, address and route groups (IPv4 and IPv6) on a thread of its own,
// which sleeps in poll() while nothing changes. After a burst of kernel messages has settled it
// reads the whole state once and posts a change to the main thread when the state differs from the
// last one posted, with the addresses and their kinds already read. The thread never touches
// anything outside this object's worker state, and ends when the object goes.
class NetlinkReachabilityMonitor final : public ReachabilityMonitor {
    Q_OBJECT
public:
    struct Options {
        int receiveBufferBytes = 0;                    // 0: the system's default
        QString sysfsNetRoot = defaultSysfsNetRoot();  // where the interfaces' kinds are read
    };

    // Opens the sockets, subscribed from now on. Nothing, with the system's error, when they
    // cannot be made.
    static std::unique_ptr<NetlinkReachabilityMonitor> create(QString* error, Options options);
    static std::unique_ptr<NetlinkReachabilityMonitor> create(QString* error) {
        return create(error, Options());
    }
    ~NetlinkReachabilityMonitor() override;

    // Starts the thread, whose first reading is always posted. False when the thread cannot
    // start, or has started already.
    bool start() override;

    // The state that came with the last notification, and the snapshot it carried. Main
    // thread only.
    const NetworkState& lastPostedState() const { return lastPostedState_; }
    const NetworkSnapshot& lastPostedSnapshot() const { return lastPostedSnapshot_; }
    // How often the kernel dropped messages for want of room; each led to a full reading.
    quint64 overruns() const { return overruns_.load(); }

private:
    NetlinkReachabilityMonitor(std::unique_ptr<netlink::NetlinkSocket> events,
                               std::unique_ptr<netlink::NetlinkSocket> queries, int stopFd,
                               QString sysfsNetRoot);

    enum class Wait { Events, Timeout, Stop, Broken };
    enum class Drain { Nothing, Changed, Broken };

    void run();
    Wait waitForEvents(int timeoutMs);
    Drain drainEvents();
    bool settle();
    void post(netlink::NetworkReading reading);

    std::unique_ptr<netlink::NetlinkSocket> events_;
    std::unique_ptr<netlink::NetlinkSocket> queries_;
    int stopFd_;
    const QString sysfsNetRoot_;
    std::thread thread_;
    std::atomic<quint64> overruns_{0};
    NetworkState lastPostedState_;
    NetworkSnapshot lastPostedSnapshot_;
};
