// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusitem/StatusAreaNotice.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QPointer>

StatusAreaNotice::StatusAreaNotice(StatusAreaShell& shell, NotificationCenter& notifications,
                                   UserDefaults& settings, std::unique_ptr<LookupTimer> timer,
                                   QObject* parent)
    : QObject(parent),
      shell_(shell),
      notifications_(notifications),
      settings_(settings),
      timer_(std::move(timer)) {
    connect(timer_.get(), &LookupTimer::timeout, this, &StatusAreaNotice::waitOver);
    // An area that comes during the wait ends it: the item is shown, there is nothing to say.
    connect(&shell_, &StatusAreaShell::statusAreaAppeared, this, [this] { timer_->stop(); });
}

StatusAreaNotice::~StatusAreaNotice() = default;

void StatusAreaNotice::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (settings_.boolValue(settingskeys::kStatusAreaNoticeDismissed) ||
        shell_.statusAreaPresent()) {
        return;
    }
    timer_->wakeAt(timer_->now() + kWait);
}

void StatusAreaNotice::waitOver() {
    if (told_ || shell_.statusAreaPresent()) {
        return;
    }
    QPointer<StatusAreaNotice> self(this);
    shell_.findExtension([self](StatusAreaShell::Extension extension) {
        if (self) {
            self->tell(extension);
        }
    });
}

void StatusAreaNotice::tell(StatusAreaShell::Extension extension) {
    // The answer may come after the area did.
    if (told_ || shell_.statusAreaPresent()) {
        return;
    }
    NotificationContent content;
    content.title = tr("Tarnwick is not in the top bar");
    const QString needs = tr("Tarnwick needs the AppIndicator extension to appear in the top bar.");
    switch (extension) {
        case StatusAreaShell::Extension::NotNeeded:
        case StatusAreaShell::Extension::On:
            return;
        case StatusAreaShell::Extension::Off:
            content.body = needs + QLatin1Char(' ') + tr("It is installed but turned off.");
            content.action = NotificationAction{QString::fromLatin1(kEnableAction), tr("Enable"),
                                                [this] { enable(); }};
            break;
        case StatusAreaShell::Extension::Missing:
            content.body = needs + QLatin1Char(' ') +
                           tr("Install the package %1, then log out and in again.")
                               .arg(QString::fromLatin1(kPackage));
            break;
        case StatusAreaShell::Extension::Broken:
            content.body = needs + QLatin1Char(' ') +
                           tr("The one installed does not work with this version of GNOME Shell.");
            break;
    }
    told_ = true;
    content.dismissed = [this] {
        settings_.setValue(settingskeys::kStatusAreaNoticeDismissed, true);
    };
    notifications_.addRequest(QStringLiteral("status-area"), content);
}

void StatusAreaNotice::enable() {
    QPointer<StatusAreaNotice> self(this);
    shell_.enableExtension([self](bool enabled) {
        if (!self || enabled) {
            return;
        }
        NotificationContent content;
        content.title = tr("The AppIndicator extension could not be turned on");
        content.body = tr("Turn it on in the Extensions application.");
        self->notifications_.addRequest(QStringLiteral("status-area-enable"), content);
    });
}
