// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReachabilityMonitor.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Each test runs in a fresh network namespace of its own, where it builds links with `ip`.
class NetworkNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override { enterFreshNamespace(); }

    static void enterFreshNamespace() {
        QString why;
        ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
    }

    static void ip(const QStringList& arguments) {
        testsupport::runChecked(QStringLiteral("ip"), arguments);
    }

    // One `ip -batch`: the changes reach the kernel back to back, as one burst.
    static void ipBatch(const QStringList& lines) {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.flush();
        testsupport::runChecked(QStringLiteral("ip"), {"-batch", file.fileName()});
    }

    // A tun link as a VPN program makes one, held open by this process, so that it has a
    // carrier once up; it goes when the descriptor is closed. -1 where the kernel has no tun.
    static int openTun(const char* name) {
        const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        ifreq request{};
        std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        if (::ioctl(fd, TUNSETIFF, &request) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // A veth pair standing in for a wired link; without the peer up it has no carrier.
    static void addVethPair(const QString& name, const QString& peer, bool peerUp = true) {
        QStringList lines{"link add " + name + " type veth peer name " + peer,
                          "link set " + name + " up"};
        if (peerUp) {
            lines.append("link set " + peer + " up");
        }
        ipBatch(lines);
    }
};

// Counts a monitor's notifications, notes the thread each one is handled on and keeps the
// last snapshot.
class NotificationRecorder {
public:
    explicit NotificationRecorder(ReachabilityMonitor& monitor) {
        // Direct: the handler runs on the thread that emits.
        QObject::connect(
            &monitor, &ReachabilityMonitor::reachabilityChanged, &monitor,
            [this](const NetworkSnapshot& snapshot) {
                ++count;
                threads.append(QThread::currentThread());
                last = snapshot;
            },
            Qt::DirectConnection);
    }

    int count = 0;
    QList<QThread*> threads;
    NetworkSnapshot last;
};

// Waits for the expected number of notifications, then makes sure no further one follows
// the same change.
inline ::testing::AssertionResult notificationsSettleAt(const NotificationRecorder& recorder,
                                                        int expected) {
    testsupport::waitUntil([&] { return recorder.count >= expected; });
    testsupport::serveEventsFor(std::chrono::milliseconds(400));
    if (recorder.count != expected) {
        return ::testing::AssertionFailure()
               << recorder.count << " notifications, expected " << expected;
    }
    return ::testing::AssertionSuccess();
}
