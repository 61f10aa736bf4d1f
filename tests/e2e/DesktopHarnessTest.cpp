// SPDX-License-Identifier: GPL-3.0-or-later
// The harness's display is its own: an X server's socket already in /tmp/.X11-unix, at the
// number a display of the test would take, is there and answering while the test's Xvfb runs
// and after it has gone.
#include "tests/e2e/DesktopHarness.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <map>

namespace {

const QString kSocketDir = QStringLiteral("/tmp/.X11-unix");

bool abstractSocketHeld(const QString& name) {
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly)) {
        return true;  // cannot tell: taken
    }
    const QByteArray wanted = '@' + QFile::encodeName(name);
    for (const QByteArray& line : sockets.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.last() == wanted) {
            return true;
        }
    }
    return false;
}

// The lowest display no X server of this machine holds: no lock file, no socket file, no
// abstract socket. An Xvfb started with -displayfd takes the lowest number it can listen on.
int freeDisplay() {
    for (int number = 0; number < 1000; ++number) {
        const QString socket = kSocketDir + QStringLiteral("/X%1").arg(number);
        if (!QFileInfo::exists(socket) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) &&
            !abstractSocketHeld(socket)) {
            return number;
        }
    }
    return -1;
}

// A listening socket in dirFd's folder, standing in for another X server; removed when it goes
// if it is still the one it made.
class StandInServer {
public:
    StandInServer(int dirFd, const QString& name) : dirFd_(dirFd), name_(QFile::encodeName(name)) {}
    ~StandInServer() {
        if (fd_ >= 0) {
            if (inode() == inode_) {
                ::unlinkat(dirFd_, name_.constData(), 0);
            }
            ::close(fd_);
        }
    }

    bool listen(QString* why) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf();
        if (fd_ < 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0) {
            *why = QStringLiteral("a stand-in at %1: %2")
                       .arg(QString::fromLocal8Bit(address.sun_path),
                            QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        inode_ = inode();
        return inode_ != 0;
    }

    // The socket at the name is still ours, and a client reaches us through it.
    bool untouched() const {
        if (inode() != inode_) {
            return false;
        }
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf();
        const bool connected =
            ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(client);
        if (!connected) {
            return false;
        }
        const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted < 0) {
            return false;
        }
        ::close(accepted);
        return true;
    }

private:
    // Through the folder's descriptor: it still leads to the machine's folder once this thread
    // is in a mount namespace where another lies over it.
    sockaddr_un addressOf() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(dirFd_) + '/' + name_;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        return address;
    }
    ino_t inode() const {
        struct stat info {};
        return ::fstatat(dirFd_, name_.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISSOCK(info.st_mode)
                   ? info.st_ino
                   : 0;
    }

    int dirFd_;
    QByteArray name_;
    int fd_ = -1;
    ino_t inode_ = 0;
};

// The machine's sockets by name and inode.
std::map<QByteArray, ino_t> socketsIn(int dirFd) {
    std::map<QByteArray, ino_t> sockets;
    const QDir dir(QStringLiteral("/proc/self/fd/%1").arg(dirFd));
    for (const QString& name : dir.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        const QByteArray encoded = QFile::encodeName(name);
        if (::fstatat(dirFd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            sockets[encoded] = info.st_ino;
        }
    }
    return sockets;
}

// Every socket of the machine that was there before is there still, the same file; and none
// has the name of the harness's display (other programs of the machine may add their own).
void expectMachineSocketsKept(int dirFd, const std::map<QByteArray, ino_t>& before,
                              const QString& display) {
    const std::map<QByteArray, ino_t> now = socketsIn(dirFd);
    for (const auto& [name, inode] : before) {
        const auto found = now.find(name);
        EXPECT_TRUE(found != now.end() && found->second == inode)
            << "replaced or removed: " << name.constData();
    }
    const QByteArray own = 'X' + display.mid(1).toLatin1();
    EXPECT_TRUE(before.count(own) > 0 || now.count(own) == 0)
        << "the harness's display made " << own.constData() << " in the machine's folder";
}

TEST(DesktopHarnessDisplay, LeavesTheSocketsOfOtherXServersAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the harness's namespaces need root";
    }
    if (!QFileInfo(kSocketDir).isDir()) {
        GTEST_SKIP() << "no /tmp/.X11-unix on this machine";
    }
    const int dirFd = ::open("/tmp/.X11-unix", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0) << std::strerror(errno);
    const int number = freeDisplay();
    ASSERT_GE(number, 0);
    QString why;
    {
        StandInServer other(dirFd, QStringLiteral("X%1").arg(number));
        ASSERT_TRUE(other.listen(&why)) << qPrintable(why);
        const std::map<QByteArray, ino_t> before = socketsIn(dirFd);
        QString display;
        {
            e2e::DesktopHarness harness;
            ASSERT_TRUE(harness.enterNetwork(&why)) << qPrintable(why);
            ASSERT_TRUE(harness.startDisplay(&why)) << qPrintable(why);
            // The display's socket is in the namespace's folder, not the machine's.
            display = harness.display();
            const QString own = kSocketDir + u'/' + u'X' + display.mid(1);
            EXPECT_TRUE(QFileInfo::exists(own)) << qPrintable(own);
            expectMachineSocketsKept(dirFd, before, display);
            EXPECT_TRUE(other.untouched());
        }
        // Once the harness's Xvfb has gone.
        expectMachineSocketsKept(dirFd, before, display);
        EXPECT_TRUE(other.untouched());
    }
    ::close(dirFd);
}

}  // namespace
