// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/LookupService.h"

#include "platform/BoundedText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

LookupService LookupService::inLookupFormat(const QString& name, const QUrl& url) {
    return {name, url, ReplyShape::lookupFormat(), ServiceFamily::any};
}

std::optional<LookupAnswer> decodeServiceReply(const LookupService& service,
                                               const QByteArray& body) {
    std::optional<IPAddress> address = decodeLookupReply(body, service.shape);
    if (!address) {
        return std::nullopt;
    }
    return LookupAnswer{std::move(*address), service.name};
}

namespace {

// Matched exactly: a list names the fields as the reply format does.
std::optional<CodingKeys> fieldFromName(const QString& name) {
    for (CodingKeys key : kAllCodingKeys) {
        if (stringValue(key) == name) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<ServiceFamily> familyFromString(const QString& text) {
    if (text == QLatin1String("any")) {
        return ServiceFamily::any;
    }
    if (text == QLatin1String("ipv4")) {
        return ServiceFamily::ipv4;
    }
    if (text == QLatin1String("ipv6")) {
        return ServiceFamily::ipv6;
    }
    return std::nullopt;
}

// The service an entry describes, or why it describes none.
std::optional<LookupService> parseEntry(const QJsonValue& entry, QString* why) {
    if (!entry.isObject()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject object = entry.toObject();
    LookupService service;
    service.name = boundedtext::cut(object.value(QLatin1String("name")).toString());
    if (service.name.trimmed().isEmpty()) {
        *why = QStringLiteral("no name");
        return std::nullopt;
    }
    const QJsonValue url = object.value(QLatin1String("url"));
    service.url = QUrl(url.toString(), QUrl::StrictMode);
    *why = url.isString() ? lookupUrlProblem(service.url)
                          : QStringLiteral("the url is not an https URL");
    if (!why->isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue fields = object.value(QLatin1String("fields"));
    if (!fields.isObject()) {
        *why = QStringLiteral("\"fields\" is not an object");
        return std::nullopt;
    }
    const QJsonObject paths = fields.toObject();
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        const std::optional<CodingKeys> key = fieldFromName(it.key());
        if (!key) {
            *why = QStringLiteral(
                       "unknown field \"%1\" (ip, organisation, city, country, countryCode)")
                       .arg(boundedtext::cut(it.key()));
            return std::nullopt;
        }
        if (!it.value().isString() || !isDottedPath(it.value().toString())) {
            *why = QStringLiteral("field \"%1\" is not a dotted path").arg(it.key());
            return std::nullopt;
        }
        service.shape.paths[*key] = it.value().toString();
    }
    if (!service.shape.paths.contains(CodingKeys::ip)) {
        *why = QStringLiteral("no \"ip\" field");
        return std::nullopt;
    }
    const QJsonValue success = object.value(QLatin1String("success"));
    if (!success.isUndefined()) {
        if (!success.isString() || !isDottedPath(success.toString())) {
            *why = QStringLiteral("\"success\" is not a dotted path");
            return std::nullopt;
        }
        service.shape.successPath = success.toString();
    }
    const QJsonValue family = object.value(QLatin1String("family"));
    if (!family.isUndefined()) {
        const std::optional<ServiceFamily> parsed = familyFromString(family.toString());
        if (!family.isString() || !parsed) {
            *why = QStringLiteral("\"family\" is not any, ipv4 or ipv6");
            return std::nullopt;
        }
        service.family = *parsed;
    }
    const QJsonValue echoOnly = object.value(QLatin1String("echoOnly"));
    if (!echoOnly.isUndefined()) {
        if (!echoOnly.isBool()) {
            *why = QStringLiteral("\"echoOnly\" is not true or false");
            return std::nullopt;
        }
        service.echoOnly = echoOnly.toBool();
    }
    return service;
}

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the top-level array of json is to be closed early so that it holds kMaxServices
// entries at most, and, of a text that is not whole, only the entries there in full; and how
// many entries it keeps. Only strings are followed, for the brackets and commas in them: the
// grammar is left to the parser, and a text that is not an array is left as it is.
struct ArrayEnd {
    qsizetype at = -1;  // -1: the text stays as it is
    qsizetype entries = 0;
};

ArrayEnd earlyArrayEnd(const QByteArray& json, bool whole) {
    qsizetype i = 0;
    while (i < json.size() && isJsonBlank(json.at(i))) {
        ++i;
    }
    if (i == json.size() || json.at(i) != '[') {
        return {};
    }
    ArrayEnd end{i + 1, 0};
    int depth = 0;
    bool inString = false;
    for (; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                return {};  // the array ends within: it holds fewer entries than the most
            }
        } else if (c == ',' && depth == 1) {
            end = {i, end.entries + 1};
            if (end.entries == kMaxServices) {
                qsizetype next = i + 1;
                while (next < json.size() && isJsonBlank(json.at(next))) {
                    ++next;
                }
                // A comma before the closing bracket is the parser's to report.
                return next < json.size() && json.at(next) == ']' ? ArrayEnd() : end;
            }
        }
    }
    return whole ? ArrayEnd() : end;
}

}  // namespace

QString lookupUrlProblem(const QUrl& url) {
    // Only HTTPS: the answer is shown as the user's own address.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return QStringLiteral("the url is not an https URL");
    }
    // The fetch program would send them, to the service and to whoever it redirects to.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@'))) {
        return QStringLiteral("the url holds a user name or password, which are never sent");
    }
    return {};
}

LookupServiceList parseLookupServices(const QByteArray& json, bool whole) {
    LookupServiceList list;
    const QString tooLarge =
        QStringLiteral("larger than %1 MiB").arg(kMaxServicesFileSize / (qint64{1024} * 1024));
    const ArrayEnd early = earlyArrayEnd(json, whole);
    if (!whole && early.at >= 0 && early.entries == 0) {
        list.error = tooLarge + QStringLiteral(", and its first entry does not end within");
        return list;
    }
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(early.at >= 0 ? json.first(early.at) + ']' : json, &error);
    if (error.error != QJsonParseError::NoError) {
        list.error =
            QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset);
        if (!whole) {
            list.error = tooLarge + QStringLiteral(", and ") + list.error;
        }
        return list;
    }
    if (!document.isArray()) {
        list.error = QStringLiteral("not a JSON array");
        return list;
    }
    if (early.at >= 0 && early.entries == kMaxServices) {
        list.cut = QStringLiteral("more than %1 entries; the first %1 are read, the rest left out")
                       .arg(kMaxServices);
    } else if (early.at >= 0) {
        list.cut = tooLarge + QStringLiteral("; the %1 entries within are read, the rest left out")
                                  .arg(early.entries);
    }
    const QJsonArray entries = document.array();
    list.services.emplace();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString why;
        if (std::optional<LookupService> service = parseEntry(entries.at(i), &why)) {
            list.services->append(std::move(*service));
        } else {
            list.skipped.append(QStringLiteral("entry %1: %2").arg(i + 1).arg(why));
        }
    }
    return list;
}

QList<LookupService> builtInLookupServices(const QUrl& buildUrl) {
    QList<LookupService> services;
    if (!buildUrl.isEmpty()) {
        services.append(LookupService::inLookupFormat(QStringLiteral("Built-in"), buildUrl));
    }
    QFile file(QStringLiteral(":/LookupServices.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("LookupService: the built-in services are missing from the resources");
    }
    const LookupServiceList list = parseLookupServices(file.readAll());
    if (!list.services || !list.skipped.isEmpty()) {
        qFatal("LookupService: the built-in services do not read: %s",
               qUtf8Printable(list.error + list.skipped.join(QStringLiteral("; "))));
    }
    services.append(*list.services);
    return services;
}

QList<LookupService> lookupServicesInOrder(const QList<LookupService>& user,
                                           const QList<LookupService>& builtIn,
                                           QStringList* skipped) {
    QSet<QString> names;
    for (const LookupService& service : builtIn) {
        names.insert(service.name);
    }
    // A name picks one service (the preferences' choice): it must stay unambiguous.
    QList<LookupService> services;
    for (const LookupService& service : user) {
        if (names.contains(service.name)) {
            skipped->append(QStringLiteral("\"%1\": the name is already taken").arg(service.name));
            continue;
        }
        names.insert(service.name);
        services.append(service);
    }
    services.append(builtIn);
    return services;
}
