// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// rtnetlink requests and replies as plain byte buffers. Nothing here touches a socket, so every
// length check can be driven with crafted input.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace netlink {

using Bytes = std::vector<unsigned char>;
using ByteView = std::span<const unsigned char>;

struct Message {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::uint32_t sequence = 0;
    std::uint32_t port = 0;  // nlmsg_pid
    ByteView payload;        // what follows the header, within nlmsg_len
};

struct Attribute {
    std::uint16_t type = 0;
    ByteView data;
};

// The messages of one datagram. Nothing when a header's length leaves its bounds; a tail too
// short for a header is ignored, as NLMSG_OK does.
std::optional<std::vector<Message>> splitMessages(ByteView datagram);
// The attributes of a region. Nothing when an attribute's length leaves its bounds; a tail too
// short for an attribute header is ignored, as RTA_OK does.
std::optional<std::vector<Attribute>> splitAttributes(ByteView region);

// Requests. Addresses are in network byte order.
Bytes routeLookupRequest(std::uint32_t sequence, std::uint32_t destination);
Bytes ipv6RouteLookupRequest(std::uint32_t sequence,
                             const std::array<unsigned char, 16>& destination);
Bytes linkRequest(std::uint32_t sequence, int interfaceIndex);
Bytes linkDumpRequest(std::uint32_t sequence);
// Every family's addresses (IPv4 first, then IPv6), as getifaddrs asks for them.
Bytes addressDumpRequest(std::uint32_t sequence);

struct Route {
    std::uint8_t family = 0;  // AF_INET or AF_INET6
    std::uint8_t type = 0;    // RTN_UNICAST, RTN_LOCAL, ...
    std::optional<int> outputInterface;
    std::optional<QString> gateway;  // numeric text
    // RTA_PREFSRC: the source address the kernel picked for the lookup's destination.
    std::optional<QString> preferredSource = std::nullopt;
};

struct Link {
    int index = 0;
    std::uint32_t flags = 0;  // IFF_*
    QString name;
    bool wirelessEvent = false;  // carries IFLA_WIRELESS: a radio event, not a state change
};

struct Address {
    std::uint8_t family = 0;
    int interfaceIndex = 0;
    std::optional<QString> address;  // IFA_LOCAL, else IFA_ADDRESS; IPv4 and IPv6 only
    QString label;
    std::uint8_t scope = 0;   // RT_SCOPE_*
    std::uint32_t flags = 0;  // IFA_F_*: IFA_FLAGS when present, else ifa_flags
};

// Payload parsers for RTM_NEWROUTE (IPv4 and IPv6), RTM_NEWLINK and RTM_NEWADDR. Nothing when
// malformed.
std::optional<Route> parseRoute(ByteView payload);
std::optional<Link> parseLink(ByteView payload);
std::optional<Address> parseAddress(ByteView payload);
// The errno an NLMSG_ERROR carries (0 for an acknowledgement). Nothing when malformed.
std::optional<int> parseError(ByteView payload);

// Whether a datagram from the link, address and route groups may change the network's state.
// Radio events (RTM_NEWLINK with IFLA_WIRELESS) do not; anything unreadable may.
bool announcesStateChange(ByteView datagram);

struct OwnedMessage {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    Bytes payload;
};

// Gathers the reply to one request from the datagrams that arrive: only the kernel's, only
// those addressed to this socket's port with the request's sequence number.
class ReplyCollector {
public:
    enum class Status { NeedMore, Complete, Failed };

    ReplyCollector(std::uint32_t sequence, std::uint32_t localPort, bool dump);

    Status feed(ByteView datagram, std::uint32_t senderPort);
    Status status() const { return status_; }
    // When Failed: the kernel's errno, or EBADMSG for a reply that does not parse.
    int error() const { return error_; }
    // When Failed: whether the error is the kernel's own answer.
    bool kernelError() const { return kernelError_; }
    // A dump that changes interrupted: its parts may not agree.
    bool interrupted() const { return interrupted_; }
    std::vector<OwnedMessage> takeMessages() { return std::move(messages_); }

private:
    Status fail(int error, bool kernelError = false);

    std::uint32_t sequence_;
    std::uint32_t localPort_;
    bool dump_;
    Status status_ = Status::NeedMore;
    int error_ = 0;
    bool kernelError_ = false;
    bool interrupted_ = false;
    std::vector<OwnedMessage> messages_;
};

}  // namespace netlink
