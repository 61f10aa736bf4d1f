// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkMessages.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace netlink {

namespace {

// NLMSG_ALIGN and RTA_ALIGN both round to four bytes.
constexpr std::size_t align4(std::size_t size) {
    return (size + 3u) & ~std::size_t{3};
}

constexpr std::size_t kMessageHeaderSize = sizeof(nlmsghdr);
constexpr std::size_t kAttributeHeaderSize = sizeof(rtattr);
// The kernel answers with negated errno values, all well under this (MAX_ERRNO in the kernel).
constexpr int kMaxErrno = 4095;

// Copies a fixed header out of the buffer: the buffer need not be aligned for it.
template <typename T>
std::optional<T> readStruct(ByteView bytes) {
    if (bytes.size() < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The attributes that follow a message's family header.
template <typename FamilyHeader>
std::optional<std::vector<Attribute>> attributesAfter(ByteView payload) {
    const std::size_t offset = align4(sizeof(FamilyHeader));
    if (payload.size() <= offset) {
        return std::vector<Attribute>{};
    }
    return splitAttributes(payload.subspan(offset));
}

std::optional<std::uint32_t> readU32(ByteView data) {
    if (data.size() != sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

// Text up to the first NUL; names are not trusted to carry one.
QString readString(ByteView data) {
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    const std::size_t length = strnlen(bytes, data.size());
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

std::optional<QString> addressText(int family, ByteView data) {
    const std::size_t expected = family == AF_INET    ? sizeof(in_addr)
                                 : family == AF_INET6 ? sizeof(in6_addr)
                                                      : 0;
    if (expected == 0 || data.size() != expected) {
        return std::nullopt;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(family, data.data(), text, sizeof text) == nullptr) {
        return std::nullopt;
    }
    return QString::fromLatin1(text);
}

void appendBytes(Bytes& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
    out.resize(align4(out.size()), 0);
}

void appendAttribute(Bytes& out, std::uint16_t type, const void* data, std::size_t size) {
    rtattr header{};
    header.rta_len = static_cast<unsigned short>(kAttributeHeaderSize + size);
    header.rta_type = type;
    appendBytes(out, &header, sizeof header);
    appendBytes(out, data, size);
}

template <typename FamilyHeader>
Bytes startRequest(const FamilyHeader& family) {
    Bytes out(kMessageHeaderSize, 0);
    appendBytes(out, &family, sizeof family);
    return out;
}

Bytes finishRequest(Bytes out, std::uint16_t type, std::uint16_t flags, std::uint32_t sequence) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(out.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = 0;  // the kernel fills in the sender
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

void appendSkipStats(Bytes& out) {
    // Statistics are large and tell nothing about reachability.
    const std::uint32_t mask = RTEXT_FILTER_SKIP_STATS;
    appendAttribute(out, IFLA_EXT_MASK, &mask, sizeof mask);
}

}  // namespace

std::optional<std::vector<Message>> splitMessages(ByteView datagram) {
    std::vector<Message> messages;
    std::size_t offset = 0;
    while (datagram.size() - offset >= kMessageHeaderSize) {
        nlmsghdr header;
        std::memcpy(&header, datagram.data() + offset, sizeof header);
        const std::size_t length = header.nlmsg_len;
        if (length < kMessageHeaderSize || length > datagram.size() - offset) {
            return std::nullopt;
        }
        messages.push_back(
            {header.nlmsg_type, header.nlmsg_flags, header.nlmsg_seq, header.nlmsg_pid,
             datagram.subspan(offset + kMessageHeaderSize, length - kMessageHeaderSize)});
        offset += align4(length);
        if (offset >= datagram.size()) {
            break;
        }
    }
    return messages;
}

std::optional<std::vector<Attribute>> splitAttributes(ByteView region) {
    std::vector<Attribute> attributes;
    std::size_t offset = 0;
    while (region.size() - offset >= kAttributeHeaderSize) {
        rtattr header;
        std::memcpy(&header, region.data() + offset, sizeof header);
        const std::size_t length = header.rta_len;
        if (length < kAttributeHeaderSize || length > region.size() - offset) {
            return std::nullopt;
        }
        attributes.push_back({header.rta_type, region.subspan(offset + kAttributeHeaderSize,
                                                              length - kAttributeHeaderSize)});
        offset += align4(length);
        if (offset >= region.size()) {
            break;
        }
    }
    return attributes;
}

Bytes routeLookupRequest(std::uint32_t sequence, std::uint32_t destination) {
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_dst_len = 32;
    Bytes out = startRequest(route);
    appendAttribute(out, RTA_DST, &destination, sizeof destination);
    return finishRequest(std::move(out), RTM_GETROUTE, NLM_F_REQUEST, sequence);
}

Bytes ipv6RouteLookupRequest(std::uint32_t sequence,
                             const std::array<unsigned char, 16>& destination) {
    rtmsg route{};
    route.rtm_family = AF_INET6;
    route.rtm_dst_len = 128;
    Bytes out = startRequest(route);
    appendAttribute(out, RTA_DST, destination.data(), destination.size());
    return finishRequest(std::move(out), RTM_GETROUTE, NLM_F_REQUEST, sequence);
}

Bytes linkRequest(std::uint32_t sequence, int interfaceIndex) {
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    link.ifi_index = interfaceIndex;
    Bytes out = startRequest(link);
    appendSkipStats(out);
    return finishRequest(std::move(out), RTM_GETLINK, NLM_F_REQUEST, sequence);
}

Bytes linkDumpRequest(std::uint32_t sequence) {
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    Bytes out = startRequest(link);
    appendSkipStats(out);
    return finishRequest(std::move(out), RTM_GETLINK, NLM_F_REQUEST | NLM_F_DUMP, sequence);
}

Bytes addressDumpRequest(std::uint32_t sequence) {
    ifaddrmsg address{};
    address.ifa_family = AF_UNSPEC;
    return finishRequest(startRequest(address), RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, sequence);
}

std::optional<Route> parseRoute(ByteView payload) {
    const std::optional<rtmsg> header = readStruct<rtmsg>(payload);
    if (!header || (header->rtm_family != AF_INET && header->rtm_family != AF_INET6)) {
        return std::nullopt;
    }
    const auto attributes = attributesAfter<rtmsg>(payload);
    if (!attributes) {
        return std::nullopt;
    }
    Route route;
    route.family = header->rtm_family;
    route.type = header->rtm_type;
    for (const Attribute& attribute : *attributes) {
        switch (attribute.type) {
            case RTA_OIF: {
                const std::optional<std::uint32_t> index = readU32(attribute.data);
                if (!index) {
                    return std::nullopt;
                }
                route.outputInterface = static_cast<int>(*index);
                break;
            }
            case RTA_GATEWAY:
                route.gateway = addressText(route.family, attribute.data);
                if (!route.gateway) {
                    return std::nullopt;
                }
                break;
            case RTA_PREFSRC:
                // Only which address is in use hangs on it: one that does not read leaves the
                // route as it is, and the route's interface tells instead.
                route.preferredSource = addressText(route.family, attribute.data);
                break;
            case RTA_VIA: {
                // A next hop of another family (an IPv4 route through an IPv6 one).
                const std::optional<std::uint16_t> family =
                    readStruct<std::uint16_t>(attribute.data);
                if (!family) {
                    return std::nullopt;
                }
                route.gateway = addressText(*family, attribute.data.subspan(sizeof *family));
                if (!route.gateway) {
                    return std::nullopt;
                }
                break;
            }
            default:
                break;
        }
    }
    return route;
}

std::optional<Link> parseLink(ByteView payload) {
    const std::optional<ifinfomsg> header = readStruct<ifinfomsg>(payload);
    if (!header) {
        return std::nullopt;
    }
    const auto attributes = attributesAfter<ifinfomsg>(payload);
    if (!attributes) {
        return std::nullopt;
    }
    Link link;
    link.index = header->ifi_index;
    link.flags = header->ifi_flags;
    for (const Attribute& attribute : *attributes) {
        if (attribute.type == IFLA_IFNAME) {
            link.name = readString(attribute.data);
        } else if (attribute.type == IFLA_WIRELESS) {
            link.wirelessEvent = true;
        }
    }
    return link;
}

std::optional<Address> parseAddress(ByteView payload) {
    const std::optional<ifaddrmsg> header = readStruct<ifaddrmsg>(payload);
    if (!header) {
        return std::nullopt;
    }
    const auto attributes = attributesAfter<ifaddrmsg>(payload);
    if (!attributes) {
        return std::nullopt;
    }
    Address address;
    address.family = header->ifa_family;
    address.interfaceIndex = static_cast<int>(header->ifa_index);
    address.scope = header->ifa_scope;
    address.flags = header->ifa_flags;
    std::optional<QString> local;
    std::optional<QString> peer;
    for (const Attribute& attribute : *attributes) {
        switch (attribute.type) {
            case IFA_LOCAL:
            case IFA_ADDRESS: {
                if (address.family != AF_INET && address.family != AF_INET6) {
                    break;
                }
                std::optional<QString> text = addressText(address.family, attribute.data);
                if (!text) {
                    return std::nullopt;
                }
                (attribute.type == IFA_LOCAL ? local : peer) = std::move(text);
                break;
            }
            case IFA_LABEL:
                address.label = readString(attribute.data);
                break;
            case IFA_FLAGS: {
                // ifa_flags has room for eight flags only; this holds them all.
                const std::optional<std::uint32_t> flags = readU32(attribute.data);
                if (!flags) {
                    return std::nullopt;
                }
                address.flags = *flags;
                break;
            }
            default:
                break;
        }
    }
    // On a point-to-point link IFA_ADDRESS is the far end; the local one is ours.
    address.address = local ? local : peer;
    return address;
}

std::optional<int> parseError(ByteView payload) {
    const std::optional<int> error = readStruct<int>(payload);
    // Only a negated errno value is an answer (INT_MIN could not even be negated).
    if (!error || *error > 0 || *error < -kMaxErrno) {
        return std::nullopt;
    }
    return -*error;
}

bool announcesStateChange(ByteView datagram) {
    const auto messages = splitMessages(datagram);
    if (!messages) {
        return true;
    }
    for (const Message& message : *messages) {
        if (message.type == RTM_NEWLINK) {
            const std::optional<Link> link = parseLink(message.payload);
            if (link && link->wirelessEvent) {
                continue;
            }
        }
        return true;
    }
    return false;
}

ReplyCollector::ReplyCollector(std::uint32_t sequence, std::uint32_t localPort, bool dump)
    : sequence_(sequence), localPort_(localPort), dump_(dump) {}

ReplyCollector::Status ReplyCollector::fail(int error, bool kernelError) {
    error_ = error;
    kernelError_ = kernelError;
    messages_.clear();
    status_ = Status::Failed;
    return status_;
}

ReplyCollector::Status ReplyCollector::feed(ByteView datagram, std::uint32_t senderPort) {
    // Only the kernel answers requests; anything else is not ours to believe.
    if (status_ != Status::NeedMore || senderPort != 0) {
        return status_;
    }
    const auto messages = splitMessages(datagram);
    if (!messages) {
        return fail(EBADMSG);
    }
    for (const Message& message : *messages) {
        // Left over from an earlier request, or not meant for this socket.
        if (message.sequence != sequence_ || message.port != localPort_) {
            continue;
        }
        switch (message.type) {
            case NLMSG_NOOP:
                continue;
            case NLMSG_ERROR: {
                const std::optional<int> error = parseError(message.payload);
                if (!error) {
                    return fail(EBADMSG);
                }
                if (*error != 0) {
                    return fail(*error, true);
                }
                status_ = Status::Complete;
                return status_;
            }
            case NLMSG_DONE: {
                // Newer kernels put a dump's own failure here.
                const std::optional<int> error = readStruct<int>(message.payload);
                if (error && *error < 0) {
                    return *error >= -kMaxErrno ? fail(-*error, true) : fail(EBADMSG);
                }
                status_ = Status::Complete;
                return status_;
            }
            case NLMSG_OVERRUN:
                return fail(EBADMSG);
            default:
                break;
        }
        if ((message.flags & NLM_F_DUMP_INTR) != 0) {
            interrupted_ = true;
        }
        messages_.push_back(
            {message.type, message.flags, Bytes(message.payload.begin(), message.payload.end())});
        if (!dump_) {
            status_ = Status::Complete;
            return status_;
        }
    }
    return status_;
}

}  // namespace netlink
