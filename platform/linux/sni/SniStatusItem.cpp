// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/SniStatusItem.h"

#include "platform/ToolTipText.h"

#include "platform/linux/icons/IconFileNames.h"
#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/DBusMenuObject.h"
#include "platform/linux/sni/IconPixmaps.h"
#include "platform/linux/sni/LabelHosts.h"
#include "platform/linux/sni/PointerSeen.h"
#include "platform/linux/sni/StatusNotifierItemObject.h"
#include "platform/linux/sni/ThemeIcon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// The hicolor names the installed program's status-area icon goes by: the template look, and
// the same glyph in one colour for hosts that draw it in the panel's colours.
const QString kThemeIconName = QStringLiteral("tarnwick");
const QString kSymbolicThemeIconName = QStringLiteral("tarnwick-symbolic");

constexpr uint kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

constexpr int kRegisterAttempts = 5;
constexpr std::chrono::milliseconds kRegisterRetryStep{200};

int nextInstance() {
    static std::atomic<int> counter{0};
    return ++counter;
}

// Markup special characters of outside text (an organisation's name) are escaped: hosts read
// the tooltip's body as markup.
QString escapedBody(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\""));
}

}  // namespace

SniStatusItem::SniStatusItem(QString itemId, QDBusConnection connection, QObject* parent)
    : StatusItem(parent), itemId_(std::move(itemId)), connection_(std::move(connection)) {
    registerSniTypes();
    wellKnownName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(nextInstance());
    object_ = new StatusNotifierItemObject(this);
    if (!connection_.isConnected()) {
        return;
    }
    connection_.registerObject(QString::fromLatin1(kItemPath), object_);

    watcherWatcher_ = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), connection_,
                                              QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcherWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherOwnerChanged(newOwner);
            });
    requestName();
    askForWatcher();
}

SniStatusItem::~SniStatusItem() {
    if (!connection_.isConnected()) {
        return;
    }
    connection_.unregisterObject(QString::fromLatin1(kMenuPath));
    connection_.unregisterObject(QString::fromLatin1(kItemPath));
    // The connection outlives the item: its name goes back, also one still being asked for.
    if (ownsWellKnownName_ || !nameSettled_) {
        QDBusMessage release = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                              QStringLiteral("ReleaseName"));
        release << wellKnownName_;
        connection_.send(release);
    }
}

QString SniStatusItem::serviceName() const {
    return connection_.baseService();
}

void SniStatusItem::requestName() {
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                          QStringLiteral("RequestName"));
    request << wellKnownName_ << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(request), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<uint> reply = *call;
            call->deleteLater();
            ownsWellKnownName_ = reply.isValid() &&
                                 (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner);
            nameSettled_ = true;
            registerWithWatcher();
        });
}

void SniStatusItem::askForWatcher() {
    QDBusMessage question = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                           QStringLiteral("GetNameOwner"));
    question << QString::fromLatin1(kWatcherService);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QString> reply = *call;
                call->deleteLater();
                // An owner change seen meanwhile is newer than this answer.
                if (watcherPresent_) {
                    return;
                }
                watcherOwnerChanged(reply.isValid() ? reply.value() : QString());
            });
}

void SniStatusItem::watcherOwnerChanged(const QString& owner) {
    const bool present = !owner.isEmpty();
    const bool changed = watcherPresent_ != present || owner != watcherOwner_;
    if (owner != watcherOwner_) {
        // A new host: whether it draws labels is asked before the item registers with it, so
        // that it sees the icon or the label it will keep from the start.
        hostDrawsLabels_.reset();
        hostRecoloursIcons_.reset();
        if (present) {
            askWhatHostsItems(owner);
        }
    }
    watcherOwner_ = owner;
    watcherPresent_ = present;
    if (!present) {
        registeredWith_.clear();
    }
    registerAttempts_ = 0;
    registerWithWatcher();
    if (changed) {
        emit watcherPresenceChanged(present);
    }
}

void SniStatusItem::askWhatHostsItems(const QString& owner) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        kBusService, kBusPath, kBusInterface, QStringLiteral("GetConnectionUnixProcessID"));
    question << owner;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<uint> reply = *call;
                call->deleteLater();
                if (owner != watcherOwner_) {
                    return;
                }
                std::optional<QString> executable;
                if (reply.isValid()) {
                    executable = executableName(reply.value());
                }
                // Where it cannot be told, the icon stays.
                hostDrawsLabels_ = executable && drawsLabels(*executable);
                hostRecoloursIcons_ = executable && recoloursSymbolicIcons(*executable);
                applyIcon();
                applyTitle();
                registerWithWatcher();
            });
}

void SniStatusItem::registerWithWatcher() {
    if (!nameSettled_ || !hostDrawsLabels_ || watcherOwner_.isEmpty() ||
        registeredWith_ == watcherOwner_) {
        return;
    }
    registeredWith_ = watcherOwner_;
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath), kWatcherInterface,
        QStringLiteral("RegisterStatusNotifierItem"));
    registration << serviceName();
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(registration), this);
    const QString owner = watcherOwner_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (!call->isError() || registeredWith_ != owner) {
                    registerAttempts_ = 0;
                    return;
                }
                // A watcher may take its name a moment before it serves its object: ask the
                // same one again a few times, a little later each time.
                registeredWith_.clear();
                if (++registerAttempts_ <= kRegisterAttempts) {
                    QTimer::singleShot(kRegisterRetryStep * registerAttempts_, this, [this, owner] {
                        if (watcherOwner_ == owner) {
                            registerWithWatcher();
                        }
                    });
                }
            });
}

void SniStatusItem::setTitle(const QString& title) {
    if (title == label_) {
        return;
    }
    label_ = title;
    emit object_->XAyatanaNewLabel(label_, labelGuide());
    applyTitle();
}

QString SniStatusItem::title() const {
    // A host that draws no label shows the address as the item's name and tooltip title.
    if (!label_.isEmpty() && !hostDrawsLabels_.value_or(false)) {
        return label_;
    }
    return QString::fromLatin1(kTitle);
}

void SniStatusItem::applyTitle() {
    const QString now = title();
    if (now == announcedTitle_) {
        return;
    }
    announcedTitle_ = now;
    emit object_->NewTitle();
    emit object_->NewToolTip();
}

QString SniStatusItem::labelGuide() const {
    // The label itself: the Ayatana hosts (xfce's indicator plugin, MATE, Budgie) centre the
    // text in the guide's width, and a wider guide left a blank before a shorter address.
    return label_;
}

void SniStatusItem::setImage(const BundleImage& image) {
    image_ = image;
    if (!image.isNull()) {
        lastIcon_ = image;
    }
    applyIcon();
}

void SniStatusItem::applyIcon() {
    // "No icon" means the label stands in for it; a host that does not draw labels keeps the
    // icon, or the item would vanish from its panel.
    const BundleImage image =
        image_.isNull() && !hostDrawsLabels_.value_or(false) ? lastIcon_ : image_;
    const QString name = iconNameFor(image);
    const bool sameFiles = image.files() == iconFiles_;
    if (sameFiles && name == iconName_) {
        return;
    }
    // The pictures were drawn when the program was built: only read, and only when they change.
    if (!sameFiles) {
        iconFiles_ = image.files();
        iconPixmaps_ = ::iconPixmaps(iconFiles_);
    }
    iconName_ = name;
    emit object_->NewIcon();
}

QString SniStatusItem::iconNameFor(const BundleImage& image) {
    // Hosts that read only IconName get the same picture by name or path, or a blank one for
    // "no icon" (it lies beside the icon's own pictures).
    if (image.isNull()) {
        if (lastIcon_.isNull()) {
            return {};
        }
        const QDir resources = QFileInfo(lastIcon_.files().first()).dir();
        return resources.filePath(kBlankIconFile);
    }
    if (image.isTemplate()) {
        // The pictures stay beside the name: a host that cannot find it draws them.
        if (hostRecoloursIcons_.value_or(false)) {
            if (!themeHasSymbolicIcon_) {
                themeHasSymbolicIcon_ = hicolorHasIcon(kSymbolicThemeIconName);
            }
            if (*themeHasSymbolicIcon_) {
                return kSymbolicThemeIconName;
            }
        }
        if (!themeHasIcon_) {
            themeHasIcon_ = hicolorHasIcon(kThemeIconName);
        }
        if (*themeHasIcon_) {
            return kThemeIconName;
        }
    }
    return image.files().last();
}

void SniStatusItem::setToolTip(const QString& toolTip) {
    if (toolTip == toolTipText_) {
        return;
    }
    toolTipText_ = toolTip;
    emit object_->NewToolTip();
}

void SniStatusItem::setNeedsAttention(bool needsAttention) {
    if (needsAttention == needsAttention_) {
        return;
    }
    needsAttention_ = needsAttention;
    emit object_->NewStatus(status());
}

QString SniStatusItem::status() const {
    return needsAttention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void SniStatusItem::setAttentionImage(const BundleImage& image) {
    if (image.files() == attentionImage_.files()) {
        return;
    }
    attentionImage_ = image;
    attentionIconPixmaps_ = ::iconPixmaps(image.files());
    emit object_->NewAttentionIcon();
}

QString SniStatusItem::attentionIconName() const {
    return attentionImage_.isNull() ? QString() : attentionImage_.files().last();
}

SniToolTip SniStatusItem::toolTip() const {
    const QString shownTitle = title();
    return {
        QString(), {}, shownTitle, escapedBody(tooltiptext::belowTitle(shownTitle, toolTipText_))};
}

void SniStatusItem::performClick() {
    const QPoint at = QCursor::pos();
    showMenuAt(at.x(), at.y());
}

void SniStatusItem::showMenuAt(int x, int y) {
    // Only X11 lets a program without a window pop a menu up where it likes; elsewhere the
    // click is passed over, as for a status item without a button.
    QMenu* menu = menu_;
    if (!menu || menu->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    const QPoint at = x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y);
    // Asked over the bus, not by a click on a window of the program's.
    notePointerPosition(menu);
    menu->popup(at);
}

void SniStatusItem::setMenu(QMenu* menu) {
    if (menu == menu_) {
        return;
    }
    if (connection_.isConnected()) {
        connection_.unregisterObject(QString::fromLatin1(kMenuPath));
    }
    delete exporter_;
    menu_ = menu;
    if (!menu) {
        return;
    }
    exporter_ = new DBusMenuExporter(menu);
    auto* menuObject = new DBusMenuObject(exporter_);
    if (connection_.isConnected()) {
        connection_.registerObject(QString::fromLatin1(kMenuPath), menuObject);
    }
    emit object_->NewMenu();
}
