// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/IPAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The address family a service's endpoint answers over.
enum class ServiceFamily { any, ipv4, ipv6 };

// One service that tells the external address: where to ask and how to read its reply.
struct LookupService {
    QString name;
    QUrl url;
    ReplyShape shape;
    ServiceFamily family = ServiceFamily::any;
    // A service asked for the address alone, while a local database tells the rest; it is
    // asked then and only then.
    bool echoOnly = false;

    // A service that answers in Tarnwick's own reply format (ip, city, country, organisation).
    static LookupService inLookupFormat(const QString& name, const QUrl& url);

    friend bool operator==(const LookupService&, const LookupService&) = default;
};

// A decoded reply and the service that gave it.
struct LookupAnswer {
    IPAddress address;
    QString service;
};

// Nothing when the body is not a reply of the service's shape (decodeLookupReply).
std::optional<LookupAnswer> decodeServiceReply(const LookupService& service,
                                               const QByteArray& body);

// The services of a services file: a JSON array of objects
//   {"name": "…", "url": "https://…", "fields": {"ip": "…", …}, "family": "any"}
// with optional "family" (any, ipv4 or ipv6), "success" (a dotted path) and "echoOnly" (true or
// false); "fields" maps ip, organisation, city and country to dotted paths, and needs ip.
struct LookupServiceList {
    std::optional<QList<LookupService>> services;  // nothing: the text is not a JSON array
    QString error;                                 // why not
    QStringList skipped;                           // one line for each entry left out, and why
};
LookupServiceList parseLookupServices(const QByteArray& json);

// The built-in services of the resource file, in order, after a service named "Built-in" in
// the lookup format when buildUrl is not empty.
QList<LookupService> builtInLookupServices(const QUrl& buildUrl);

// The user's services, then the built-in ones: the order in which they are tried. A user's
// service that takes a name already taken is left out, with a line in skipped.
QList<LookupService> lookupServicesInOrder(const QList<LookupService>& user,
                                           const QList<LookupService>& builtIn,
                                           QStringList* skipped);
