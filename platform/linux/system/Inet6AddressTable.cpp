// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/Inet6AddressTable.h"

#include <QFile>
#include <QList>

#include <linux/if_addr.h>

namespace {

// The kernel's IPv6 scope bits (IFA_HOST, IFA_LINK, IFA_SITE in its sources); none of them
// set is what rtnetlink calls RT_SCOPE_UNIVERSE.
constexpr unsigned kNonGlobalScopes = 0x10 | 0x20 | 0x40;

bool readHex(const QByteArray& field, int maxDigits, unsigned* out) {
    if (field.isEmpty() || field.size() > maxDigits) {
        return false;
    }
    bool ok = false;
    *out = field.toUInt(&ok, 16);
    return ok && !field.startsWith('+') && !field.startsWith('-');
}

}  // namespace

Inet6AddressTable parseInet6AddressTable(const QByteArray& text) {
    Inet6AddressTable table;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 6 || fields[0].size() != 32) {
            continue;
        }
        const QByteArray address = QByteArray::fromHex(fields[0]);
        unsigned index = 0;
        unsigned prefix = 0;
        unsigned scope = 0;
        unsigned flags = 0;
        // fromHex skips what is not a digit: the length tells whether all of it was.
        if (address.size() != 16 || !readHex(fields[1], 8, &index) ||
            !readHex(fields[2], 2, &prefix) || !readHex(fields[3], 4, &scope) ||
            !readHex(fields[4], 2, &flags)) {
            continue;
        }
        Inet6AddressFacts facts;
        facts.globalScope = (scope & kNonGlobalScopes) == 0;
        facts.temporary = (flags & IFA_F_TEMPORARY) != 0;
        facts.deprecated = (flags & IFA_F_DEPRECATED) != 0;
        facts.tentative = (flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) != 0;
        table.insert({address, QString::fromLocal8Bit(fields[5])}, facts);
    }
    return table;
}

Inet6AddressTable readInet6AddressTable() {
    // thread-self: /proc/net follows the process's first thread, which may sit in another
    // namespace than the caller.
    QFile file(QStringLiteral("/proc/thread-self/net/if_inet6"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parseInet6AddressTable(file.readAll());
}
