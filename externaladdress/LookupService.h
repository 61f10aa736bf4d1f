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

// Why a service may not be asked at url, in a line that does not repeat it; empty when it may:
// an https URL with a host and without a user name or password, which would be sent.
QString lookupUrlProblem(const QUrl& url);

// The most of a services file that is read, and of its entries that are used: more costs
// memory while the program runs and, when the services fail, a lookup of hours.
inline constexpr qsizetype kMaxServicesFileSize = qsizetype{1024} * 1024;
inline constexpr qsizetype kMaxServices = 100;

// The services of a services file: a JSON array of objects
//   {"name": "…", "url": "https://…", "fields": {"ip": "…", …}, "family": "any"}
// with optional "family" (any, ipv4 or ipv6), "success" (a dotted path) and "echoOnly" (true or
// false); "fields" maps ip, organisation, city, country and countryCode (the country's
// two-letter code, where the service gives one beside its name) to dotted paths, and needs ip. A
// name is cut to boundedtext::kMaxLength.
struct LookupServiceList {
    std::optional<QList<LookupService>> services;  // nothing: the text is not a JSON array
    QString error;                                 // why not
    QStringList skipped;                           // one line for each entry left out, and why
    QString cut;  // empty, or one line: the entries past kMaxServices, or past the end of what
                  // was read, are left out
};
// json: the file, or its first kMaxServicesFileSize bytes when it is longer (whole false); of
// these the entries there in full are used.
LookupServiceList parseLookupServices(const QByteArray& json, bool whole = true);

// The built-in services of the resource file, in order, after a service named "Built-in" in
// the lookup format when buildUrl is not empty.
QList<LookupService> builtInLookupServices(const QUrl& buildUrl);

// The user's services, then the built-in ones: the order in which they are tried. A user's
// service that takes a name already taken is left out, with a line in skipped.
QList<LookupService> lookupServicesInOrder(const QList<LookupService>& user,
                                           const QList<LookupService>& builtIn,
                                           QStringList* skipped);
