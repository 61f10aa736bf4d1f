// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/UnexpectedAddressWarning.h"

#include "externaladdress/CopyAction.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QUuid>

namespace {

bool isRuleSetting(const QString& key) {
    return key == settingskeys::kWarnUnexpectedAddress ||
           key == settingskeys::kExpectedOrganisations || key == settingskeys::kExpectedCountries ||
           key == settingskeys::kExpectedAddressRanges ||
           key == settingskeys::kExpectedWithVpnRoute;
}

// "203.0.113.7 (Example Networks, Leeds, United Kingdom)", as far as the service told it.
QString describedAddress(const IPAddress& address) {
    QStringList details;
    for (const std::optional<QString>& field :
         {address.organisation, address.city, address.country}) {
        if (field && !field->trimmed().isEmpty()) {
            details.append(field->trimmed());
        }
    }
    const QString ip = address.ip.value_or(QString());
    return details.isEmpty()
               ? ip
               : QStringLiteral("%1 (%2)").arg(ip, details.join(QStringLiteral(", ")));
}

void deliver(NotificationCenter* notifications, const NotificationContent& content) {
    if (!notifications) {
        return;
    }
    // A fresh identifier each time: neither notification replaces the other.
    notifications->addRequest(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                              content);
}

}  // namespace

UnexpectedAddressWarning::UnexpectedAddressWarning(ExternalAddresses& addresses,
                                                   UserDefaults& settings,
                                                   NotificationCenter* notifications,
                                                   Pasteboard* pasteboard, QObject* parent)
    : QObject(parent),
      addresses_(addresses),
      settings_(settings),
      notifications_(notifications),
      pasteboard_(pasteboard) {
    connect(&addresses_, &ExternalAddresses::answersChanged, this,
            &UnexpectedAddressWarning::reassess);
    connect(&addresses_, &ExternalAddresses::notConnected, this,
            &UnexpectedAddressWarning::reassess);
    connect(&addresses_, &ExternalAddresses::lookupsOff, this, &UnexpectedAddressWarning::reassess);
    connect(&settings_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (isRuleSetting(key)) {
            reassess();
        }
    });
}

void UnexpectedAddressWarning::reassess() {
    const bool warns = settings_.boolValue(settingskeys::kWarnUnexpectedAddress);
    const bool hasAnswer = addresses_.ipv4Answer() || addresses_.ipv6Answer();
    const QList<UnexpectedAnswer> unexpected = addresses_.unexpectedAnswers();
    const bool active = warns && !unexpected.isEmpty();
    if (!warns) {
        // Turned on again later, the first verdict is news.
        toldUnexpected_.reset();
    } else if (hasAnswer && toldUnexpected_ != active) {
        if (active) {
            notifyUnexpected(unexpected);
        } else if (toldUnexpected_) {
            notifyExpectedAgain();
        }
        toldUnexpected_ = active;
    }
    QStringList reasons;
    for (const UnexpectedAnswer& answer : unexpected) {
        reasons.append(answer.address.ip.value_or(QString()));
        reasons.append(answer.reasons);
    }
    if (active != active_ || reasons != reasons_) {
        active_ = active;
        reasons_ = reasons;
        emit changed();
    }
}

void UnexpectedAddressWarning::notifyUnexpected(const QList<UnexpectedAnswer>& unexpected) {
    QStringList paragraphs;
    for (const UnexpectedAnswer& answer : unexpected) {
        QStringList lines{
            tr("Your external IP address is %1.").arg(describedAddress(answer.address))};
        lines.append(answer.reasons);
        paragraphs.append(lines.join(QLatin1Char('\n')));
    }
    // With two unexpected answers, Copy takes the first the notification names.
    const QString address =
        unexpected.isEmpty() ? QString() : unexpected.first().address.ip.value_or(QString());
    deliver(notifications_, {tr("Unexpected external address"), paragraphs.join(QLatin1Char('\n')),
                             copyAction(pasteboard_, address, tr("Copy"))});
}

void UnexpectedAddressWarning::notifyExpectedAgain() {
    const std::optional<LookupAnswer>& answer = addresses_.primaryAnswer();
    const QString address = answer ? describedAddress(answer->address) : QString();
    deliver(notifications_, {tr("External address as expected"),
                             tr("Your external IP address is now %1, as expected.").arg(address)});
}
