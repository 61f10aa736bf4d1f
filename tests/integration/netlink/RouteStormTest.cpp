// SPDX-License-Identifier: GPL-3.0-or-later
// Ten thousand route and address changes in about ten seconds, written straight to rtnetlink
// while the real monitor, probe and lister drive the real controller. The monitor must fold the
// storm into a few readings, keep its memory, survive the kernel dropping messages, and leave
// the menu showing the network as it ends.

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/netlink/NetworkNamespace.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stop_token>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStormChanges = 10000;
constexpr int kChangesPerSecond = 1000;
constexpr const char* kLookupReply = R"({"ip": "203.0.113.7"})";

std::uint32_t ipv4(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Resident memory of this process in KiB, or -1 when it cannot be read. Sampled all through
// the storm, so it allocates nothing itself.
long residentKiB() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[4096];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) {
        return -1;
    }
    text[size] = '\0';
    const char* line = std::strstr(text, "\nVmRSS:");
    return line ? std::strtol(line + 8, nullptr, 10) : -1;
}

// One rtnetlink change request with 32-bit attributes (addresses, interface indexes).
template <typename Header>
netlink::Bytes changeRequest(std::uint16_t type, std::uint16_t flags, const Header& header,
                             std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> attrs,
                             std::uint32_t sequence) {
    netlink::Bytes out(NLMSG_SPACE(sizeof header), 0);
    std::memcpy(out.data() + NLMSG_HDRLEN, &header, sizeof header);
    for (const auto& [attrType, value] : attrs) {
        const std::size_t at = out.size();
        out.resize(at + RTA_SPACE(sizeof value), 0);
        rtattr attr{static_cast<unsigned short>(RTA_LENGTH(sizeof value)), attrType};
        std::memcpy(out.data() + at, &attr, sizeof attr);
        std::memcpy(out.data() + at + RTA_LENGTH(0), &value, sizeof value);
    }
    nlmsghdr head{};
    head.nlmsg_len = static_cast<std::uint32_t>(out.size());
    head.nlmsg_type = type;
    head.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    head.nlmsg_seq = sequence;
    std::memcpy(out.data(), &head, sizeof head);
    return out;
}

// Changes the namespace's routes and addresses over a socket of its own. Changes are queued
// and sent as one datagram, which the kernel carries out back to back; every change counted is
// one the kernel acknowledged.
class ChangeWriter {
public:
    explicit ChangeWriter(int interfaceIndex) : interfaceIndex_(interfaceIndex) {
        QString error;
        socket_ = netlink::NetlinkSocket::open(0, &error);
        if (!socket_) {
            failure_ = error;
        }
    }

    // Why the last commit fell short; empty while all is well.
    const QString& failure() const { return failure_; }

    void defaultRoute(bool add, std::uint32_t gateway) {
        rtmsg route{};
        route.rtm_family = AF_INET;
        route.rtm_table = RT_TABLE_MAIN;
        if (!add) {
            route.rtm_scope = RT_SCOPE_NOWHERE;
            queue(RTM_DELROUTE, 0, route, {});
            return;
        }
        route.rtm_protocol = RTPROT_STATIC;
        route.rtm_scope = RT_SCOPE_UNIVERSE;
        route.rtm_type = RTN_UNICAST;
        queue(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, route,
              {{RTA_GATEWAY, gateway}, {RTA_OIF, static_cast<std::uint32_t>(interfaceIndex_)}});
    }

    void address(bool add, std::uint32_t address, std::uint8_t prefixLength) {
        ifaddrmsg message{};
        message.ifa_family = AF_INET;
        message.ifa_prefixlen = prefixLength;
        message.ifa_scope = RT_SCOPE_UNIVERSE;
        message.ifa_index = static_cast<std::uint32_t>(interfaceIndex_);
        queue(add ? RTM_NEWADDR : RTM_DELADDR, add ? NLM_F_CREATE | NLM_F_EXCL : 0, message,
              {{IFA_LOCAL, address}, {IFA_ADDRESS, address}});
    }

    // Sends the queued changes and waits for each one's acknowledgement. How many the kernel
    // made.
    int commit() {
        const std::uint32_t first = firstSequence_;
        const int queued = queued_;
        netlink::Bytes batch = std::move(batch_);
        batch_.clear();
        queued_ = 0;
        if (!socket_ || queued == 0) {
            return 0;
        }
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(socket_->fd(), batch.data(), batch.size(), 0,
                     reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
            failure_ = QStringLiteral("sendto: ") + qt_error_string(errno);
            return 0;
        }
        int answered = 0;
        int made = 0;
        while (answered < queued) {
            netlink::ByteView datagram;
            std::uint32_t sender = 0;
            switch (socket_->receive(&datagram, &sender)) {
                case netlink::NetlinkSocket::Receive::Datagram:
                    break;
                case netlink::NetlinkSocket::Receive::Empty: {
                    pollfd readable{socket_->fd(), POLLIN, 0};
                    if (::poll(&readable, 1, 5000) == 0) {
                        failure_ = QStringLiteral("no acknowledgement");
                        return made;
                    }
                    continue;
                }
                case netlink::NetlinkSocket::Receive::Overrun:
                case netlink::NetlinkSocket::Receive::Failed:
                    failure_ =
                        QStringLiteral("receiving acknowledgements: ") + qt_error_string(errno);
                    return made;
            }
            for (const netlink::Message& message :
                 netlink::splitMessages(datagram).value_or(std::vector<netlink::Message>{})) {
                if (message.type != NLMSG_ERROR ||
                    message.sequence - first >= static_cast<std::uint32_t>(queued)) {
                    continue;
                }
                ++answered;
                const int error = netlink::parseError(message.payload).value_or(EBADMSG);
                if (error == 0) {
                    ++made;
                } else if (failure_.isEmpty()) {
                    failure_ =
                        QStringLiteral("change %1 of the batch: ").arg(message.sequence - first) +
                        qt_error_string(error);
                }
            }
        }
        return made;
    }

private:
    template <typename Header>
    void queue(std::uint16_t type, std::uint16_t flags, const Header& header,
               std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> attrs) {
        if (!socket_) {
            return;
        }
        const std::uint32_t sequence = socket_->nextSequence();
        if (queued_ == 0) {
            firstSequence_ = sequence;
        }
        ++queued_;
        const netlink::Bytes request = changeRequest(type, flags, header, attrs, sequence);
        batch_.insert(batch_.end(), request.begin(), request.end());
    }

    int interfaceIndex_;
    std::unique_ptr<netlink::NetlinkSocket> socket_;
    QString failure_;
    netlink::Bytes batch_;
    std::uint32_t firstSequence_ = 0;
    int queued_ = 0;
};

struct StormOutcome {
    int changes = 0;
    QString failure;
    Clock::duration elapsed{};
};

constexpr const char* kGateway = "10.30.0.1";
constexpr const char* kBaseAddress = "10.30.0.2";
// Added last, and never during the storm: a menu that shows it was rebuilt after the storm.
constexpr const char* kFinalAddress = "10.32.0.1";
// Changes per datagram: the kernel makes them back to back, within one call.
constexpr int kChangesPerBatch = 10;

// The storm: a default route and an address come and go, each change altering what the
// monitor compares; every fourth change leaves the network as it began. It ends with the
// default route up and the final address added.
StormOutcome runStorm(const std::stop_token& stop, int interfaceIndex) {
    StormOutcome outcome;
    ChangeWriter writer(interfaceIndex);
    const std::uint32_t gateway = ipv4(kGateway);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kStormChanges && !stop.stop_requested(); ++i) {
        const int cycle = i / 4;
        const std::uint32_t address = htonl((10u << 24) | (31u << 16) | std::uint32_t(cycle));
        switch (i % 4) {
            case 0:
                writer.defaultRoute(true, gateway);
                break;
            case 1:
                writer.address(true, address, 32);
                break;
            case 2:
                writer.defaultRoute(false, gateway);
                break;
            case 3:
                writer.address(false, address, 32);
                break;
        }
        if ((i + 1) % kChangesPerBatch == 0 || i + 1 == kStormChanges) {
            outcome.changes += writer.commit();
            if (!writer.failure().isEmpty()) {
                outcome.failure = QStringLiteral("by change %1: ").arg(i) + writer.failure();
                return outcome;
            }
            // About a thousand changes a second; fewer if the kernel cannot keep up.
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(1000000LL * (i + 1) / kChangesPerSecond));
        }
    }
    writer.defaultRoute(true, gateway);
    writer.address(true, ipv4(kFinalAddress), 24);
    outcome.changes += writer.commit();
    outcome.failure = writer.failure();
    outcome.elapsed = Clock::now() - start;
    return outcome;
}

// A reading of the whole state on a socket of its own, to compare the monitor against.
NetworkState freshState() {
    QString error;
    auto socket = netlink::NetlinkSocket::open(0, &error);
    EXPECT_TRUE(socket) << qPrintable(error);
    return socket ? netlink::readNetwork(*socket).state : NetworkState{};
}

QString describe(const NetworkState& state) {
    QString text =
        state.flags ? QString::number(state.flags->toInt()) : QStringLiteral("unreadable");
    text +=
        QStringLiteral(" route ") + state.routeInterface + QStringLiteral(" via ") + state.gateway;
    for (const auto& [name, address] : state.addresses) {
        text += QLatin1Char(' ') + name + QLatin1Char('=') + address;
    }
    return text;
}

// The addresses a fresh lister gives for the local section, in its order.
QStringList freshLocalAddresses() {
    NetlinkInterfaceLister lister;
    QStringList addresses;
    for (const InterfaceAddress& record : lister.listInterfaceAddresses()) {
        if (!record.loopback && record.family == AddressFamily::IPv4 && record.address) {
            addresses.append(*record.address);
        }
    }
    return addresses;
}

struct BufferCase {
    const char* name;
    int receiveBufferBytes;  // 0: the system's default
    // Every thread of the test on one CPU, the monitor's at idle priority: it drains its socket
    // only once a batch of changes has run to its end in the kernel, as on a loaded machine.
    bool starved;
};

// Keeps the listed test names free of addresses.
void PrintTo(const BufferCase& tested, std::ostream* out) {
    *out << tested.name;
}

class RouteStormTest : public NetworkNamespaceTest,
                       public ::testing::WithParamInterface<BufferCase> {
protected:
    void SetUp() override {
        NetworkNamespaceTest::SetUp();
        ASSERT_EQ(sched_getaffinity(0, sizeof cpus_, &cpus_), 0);
        if (GetParam().starved) {
            // Threads started from here on inherit this.
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &cpus_)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            }
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        }
    }

    void TearDown() override {
        storm_ = {};
        manager_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sched_setaffinity(0, sizeof cpus_, &cpus_);
    }

    void startManager() {
        Platform platform = fakes_.platform();
        platform.interfaceLister = &lister_;
        platform.reachabilityProbe = &probe_;
        const int bufferBytes = GetParam().receiveBufferBytes;
        platform.makeReachabilityMonitor =
            [this, bufferBytes](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
            auto monitor =
                NetlinkReachabilityMonitor::create(error, {.receiveBufferBytes = bufferBytes});
            monitor_ = monitor.get();
            return monitor;
        };
        menu_.addAction(QStringLiteral("Local IP Addresses"));
        menu_.addSeparator();
        menu_.addAction(QStringLiteral("External IP Address"));
        manager_ = std::make_unique<StatusItemManager>(platform, QUrl("https://lookup.test/"));
        manager_->setMenu(&menu_);
        manager_->start();
    }

    QStringList localAddresses() const {
        QStringList addresses;
        for (const QAction* item : manager_->localAddressItems()) {
            const QString address = menuops::representedObject(*item);
            if (!address.isEmpty()) {
                addresses.append(address);
            }
        }
        return addresses;
    }

    // What the main loop does besides serving events: answer every lookup, watch memory.
    void tend() {
        while (!fakes_.httpClient.pending.empty()) {
            fakes_.httpClient.replyBody(kLookupReply);
        }
        peakKiB_ = std::max(peakKiB_, residentKiB());
    }

    void serveFor(std::chrono::milliseconds duration) {
        testsupport::waitUntil(
            [&] {
                tend();
                return false;
            },
            duration);
    }

    FakePlatform fakes_;
    NetlinkInterfaceLister lister_;
    NetlinkReachabilityProbe probe_;
    QMenu menu_;
    std::unique_ptr<StatusItemManager> manager_;
    NetlinkReachabilityMonitor* monitor_ = nullptr;
    long peakKiB_ = 0;
    cpu_set_t cpus_{};
    StormOutcome stormOutcome_;
    std::atomic<bool> stormOver_{false};
    // Last: stopped and joined before anything it writes to goes.
    std::jthread storm_;
};

TEST_P(RouteStormTest, StormIsFoldedIntoFewReadingsAndEndsInTheFinalState) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", QString::fromLatin1(kBaseAddress) + "/24", "dev", "v0"});
    const int interfaceIndex = static_cast<int>(if_nametoindex("v0"));
    ASSERT_GT(interfaceIndex, 0);

    if (GetParam().starved) {
        // The monitor's thread, started from here, inherits the policy.
        const sched_param none{};
        ASSERT_EQ(sched_setscheduler(0, SCHED_IDLE, &none), 0);
        startManager();
        ASSERT_EQ(sched_setscheduler(0, SCHED_OTHER, &none), 0);
    } else {
        startManager();
    }
    ASSERT_NE(monitor_, nullptr);
    NotificationRecorder recorder(*monitor_);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));
    serveFor(std::chrono::milliseconds(300));
    ASSERT_EQ(localAddresses(), QStringList{kBaseAddress});
    ASSERT_EQ(menuops::itemTitle(*manager_->externalAddressItems().constFirst()), "Not Connected");
    const long beforeKiB = residentKiB();
    ASSERT_GT(beforeKiB, 0);
    peakKiB_ = beforeKiB;
    const int notificationsBefore = recorder.count;

    storm_ = std::jthread([this, interfaceIndex](const std::stop_token& stop) {
        stormOutcome_ = runStorm(stop, interfaceIndex);
        stormOver_ = true;
    });
    // The storm's own pace sets its length; this only bounds a writer that hangs.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            tend();
            return stormOver_.load();
        },
        std::chrono::seconds(120)));
    storm_.join();
    const StormOutcome& outcome = stormOutcome_;
    ASSERT_TRUE(outcome.failure.isEmpty()) << qPrintable(outcome.failure);
    ASSERT_EQ(outcome.changes, kStormChanges + 2);
    const int notificationsAtEnd = recorder.count;

    // The final address appears in no reading taken before the storm ended: a menu showing it
    // was rebuilt after the last change.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        tend();
        return localAddresses() == freshLocalAddresses();
    })) << qPrintable(localAddresses().join(' '));
    const int settledAt = recorder.count;
    // Much longer than the monitor's longest burst: anything still to come arrives meanwhile.
    serveFor(std::chrono::milliseconds(1500));
    const int notifications = recorder.count - notificationsBefore;
    const qsizetype lookups = fakes_.httpClient.requested.size();
    const long afterKiB = residentKiB();

    std::printf(
        "[  storm   ] %s buffer: %d changes in %.2f s, %d notifications (%d after the "
        "storm, %d after the menu settled), %lld lookups, %llu overruns, VmRSS %ld KiB "
        "before, %ld KiB peak, %ld KiB after\n",
        GetParam().name, outcome.changes, std::chrono::duration<double>(outcome.elapsed).count(),
        notifications, recorder.count - notificationsAtEnd, recorder.count - settledAt,
        static_cast<long long>(lookups), static_cast<unsigned long long>(monitor_->overruns()),
        beforeKiB, peakKiB_, afterKiB);
    std::fflush(stdout);

    EXPECT_LE(recorder.count - settledAt, 1) << "notifications after the menu settled";
    QStringList expectedLocal{kBaseAddress, kFinalAddress};
    QStringList shownLocal = localAddresses();
    std::sort(shownLocal.begin(), shownLocal.end());
    EXPECT_EQ(shownLocal, expectedLocal);
    EXPECT_EQ(localAddresses(), freshLocalAddresses());

    const NetworkState final = freshState();
    EXPECT_EQ(final.gateway, kGateway);
    EXPECT_TRUE(monitor_->lastPostedState() == final)
        << "posted: " << qPrintable(describe(monitor_->lastPostedState()))
        << "\nkernel: " << qPrintable(describe(final));
    // Reachable at the end: the last notification asked for the external address, and its
    // answer is what the menu shows.
    EXPECT_EQ(menuops::itemTitle(*manager_->externalAddressItems().constFirst()), "203.0.113.7");

    // Far fewer notifications than changes (the monitor reads at most once per longest burst),
    // and no lookup without a notification (the one before the storm found no route).
    EXPECT_GE(notifications, 1);
    EXPECT_LT(notifications, outcome.changes / 50);
    EXPECT_LE(lookups, notifications);

    // Memory stays put: nothing piles up per change or per notification. The storm grows a
    // Debug build by well under 1 MiB; it churns about 10 MiB through the heap, which
    // AddressSanitizer holds in quarantine. Keeping 6 KiB per change would cross the line.
    constexpr long kGrowthBoundKiB = 64 * 1024;
    EXPECT_LT(peakKiB_ - beforeKiB, kGrowthBoundKiB);
    EXPECT_LT(afterKiB - beforeKiB, kGrowthBoundKiB);

    if (GetParam().starved) {
        EXPECT_GT(monitor_->overruns(), 0u) << "the small buffer never overflowed";
    }

    // Still watching after the storm, overruns or not.
    const int before = recorder.count;
    ip({"addr", "del", QString::fromLatin1(kFinalAddress) + "/24", "dev", "v0"});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        tend();
        return localAddresses() == QStringList{kBaseAddress};
    })) << qPrintable(localAddresses().join(' '));
    EXPECT_EQ(recorder.count, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Buffers, RouteStormTest,
                         ::testing::Values(BufferCase{"Default", 0, false},
                                           // Room for a handful of messages: batches overrun it.
                                           BufferCase{"TinyStarved", 4096, true}),
                         [](const ::testing::TestParamInfo<BufferCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
