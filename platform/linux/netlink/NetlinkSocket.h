// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/netlink/NetlinkMessages.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace netlink {

// A non-blocking NETLINK_ROUTE socket of the network namespace it was opened in. Used from
// one thread at a time.
class NetlinkSocket {
public:
    // Bound to the given RTMGRP_* groups (0: requests only). Nothing, with the system's error,
    // when the socket cannot be made.
    static std::unique_ptr<NetlinkSocket> open(std::uint32_t groups, QString* error);
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int fd() const { return fd_; }
    std::uint32_t nextSequence() { return ++sequence_; }

    struct Reply {
        int error = 0;             // errno: the kernel's answer, or why no answer came
        bool kernelError = false;  // the error is the kernel's answer
        bool interrupted = false;
        std::vector<OwnedMessage> messages;
    };
    // Sends a request made with the given sequence number and gathers its reply, waiting a
    // bounded time for it.
    Reply exchange(const Bytes& request, std::uint32_t sequence, bool dump);

    enum class Receive { Datagram, Empty, Overrun, Failed };
    // One datagram, without waiting. The view stays valid until the next call.
    Receive receive(ByteView* datagram, std::uint32_t* senderPort);

    // Sets the receive buffer's size in bytes (the kernel doubles it).
    bool setReceiveBufferSize(int bytes);

private:
    NetlinkSocket(int fd, std::uint32_t port);

    int fd_;
    std::uint32_t port_;
    std::uint32_t sequence_;
    Bytes buffer_;
};

}  // namespace netlink
