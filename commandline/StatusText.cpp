// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StatusText.h"

#include "localaddresses/InterfaceLabels.h"
#include "platform/LookupStateName.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace statustext {

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// City and country joined, as the menu shows them.
QString location(const ExternalAddressRecord& external) {
    QStringList parts;
    for (const QString& part : {external.city, external.country}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Why no address is shown, in the menu's words; empty while that needs no word.
QString lookupText(LookupState state) {
    switch (state) {
        case LookupState::LookingUp:
            return CommandLine::tr("Looking up…");
        case LookupState::Failed:
            return CommandLine::tr("No answer from the lookup services");
        case LookupState::Off:
            return CommandLine::tr("Lookups off");
        case LookupState::Idle:
            break;
    }
    return {};
}

}  // namespace

QString columns(const QList<QStringList>& rows) {
    QList<qsizetype> widths;
    for (const QStringList& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (qsizetype i = 0; i + 1 < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        }
        lines.append(line.trimmed());
    }
    return lines.join(QLatin1Char('\n'));
}

QJsonObject toJson(const AddressStatus& status) {
    QJsonArray local;
    for (const LocalAddressRecord& record : status.local) {
        local.append(QJsonObject{{QStringLiteral("interface"), record.interface},
                                 {QStringLiteral("address"), record.address},
                                 {QStringLiteral("kind"), record.kind},
                                 {QStringLiteral("up"), record.up},
                                 {QStringLiteral("inUse"), record.inUse}});
    }
    QJsonValue external(QJsonValue::Null);
    if (status.external) {
        external =
            QJsonObject{{QStringLiteral("ip"), status.external->ip},
                        {QStringLiteral("organisation"), textOrNull(status.external->organisation)},
                        {QStringLiteral("city"), textOrNull(status.external->city)},
                        {QStringLiteral("country"), textOrNull(status.external->country)},
                        {QStringLiteral("source"), textOrNull(status.external->source)},
                        {QStringLiteral("countryCode"), textOrNull(status.external->countryCode)}};
    }
    return {{QStringLiteral("local"), local},
            {QStringLiteral("external"), external},
            {QStringLiteral("externalV6"), textOrNull(status.externalV6)},
            {QStringLiteral("reachable"), status.reachable},
            {QStringLiteral("expected"), status.expected},
            {QStringLiteral("lookup"), lookupStateName(status.lookupState)}};
}

QByteArray jsonLine(const AddressStatus& status) {
    return QJsonDocument(toJson(status)).toJson(QJsonDocument::Compact);
}

QString table(const AddressStatus& status) {
    QList<QStringList> local{
        {CommandLine::tr("Interface"), CommandLine::tr("Address"), CommandLine::tr("Kind")}};
    // The addresses in use first, each family's in the menu's order; the rest as the menu has them.
    QList<LocalAddressRecord> records = status.local;
    std::stable_partition(records.begin(), records.end(),
                          [](const LocalAddressRecord& record) { return record.inUse; });
    for (const LocalAddressRecord& record : records) {
        // The kind's column says what the menu's brackets say.
        local.append({record.interface, record.address, interfaceState(record.kind, record.up)});
    }
    if (status.local.isEmpty()) {
        local.append({CommandLine::tr("Not Connected")});
    }

    QList<QStringList> external{{CommandLine::tr("External address:"), externalLine(status)}};
    if (!status.externalV6.isEmpty() &&
        (!status.external || status.external->ip != status.externalV6)) {
        external.append({CommandLine::tr("IPv6 address:"), status.externalV6});
    }
    if (status.external) {
        if (!status.external->organisation.isEmpty()) {
            external.append({CommandLine::tr("Organisation:"), status.external->organisation});
        }
        if (const QString where = location(*status.external); !where.isEmpty()) {
            external.append({CommandLine::tr("Location:"), where});
        }
        if (!status.external->source.isEmpty()) {
            external.append({CommandLine::tr("Source:"), status.external->source});
        }
    }
    return columns(local) + QStringLiteral("\n\n") + columns(external);
}

QString textLine(const AddressStatus& status) {
    if (status.external) {
        return status.external->ip;
    }
    if (status.lookupState == LookupState::LookingUp) {
        return lookupText(status.lookupState);
    }
    return status.reachable ? CommandLine::tr("No external address")
                            : CommandLine::tr("Not Connected");
}

QString externalLine(const AddressStatus& status) {
    if (status.external) {
        return status.external->ip;
    }
    // Off says so whatever the route, as the menu does.
    if (QString why = lookupText(status.lookupState); !why.isEmpty()) {
        return why;
    }
    return textLine(status);
}

QByteArray waybarLine(const AddressStatus& status) {
    QStringList tooltip;
    if (status.external) {
        for (const QString& line : {status.external->organisation, location(*status.external)}) {
            if (!line.isEmpty()) {
                tooltip.append(line);
            }
        }
    }
    // The short line says no address; the tooltip says why.
    if (!status.external && status.lookupState != LookupState::LookingUp) {
        if (const QString why = lookupText(status.lookupState); !why.isEmpty()) {
            tooltip.append(why);
        }
    }
    QString cssClass =
        status.reachable ? QStringLiteral("connected") : QStringLiteral("disconnected");
    if (!status.external && status.lookupState == LookupState::LookingUp) {
        cssClass = QStringLiteral("looking-up");
    }
    // With a country, a second class a bar's style sheet can pick it by: "country-gb".
    QJsonValue classes(cssClass);
    if (status.external && !status.external->countryCode.isEmpty()) {
        classes = QJsonArray{cssClass,
                             QStringLiteral("country-") + status.external->countryCode.toLower()};
    }
    const QJsonObject object{{QStringLiteral("text"), textLine(status)},
                             {QStringLiteral("tooltip"), tooltip.join(QLatin1Char('\n'))},
                             {QStringLiteral("class"), classes}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace statustext
