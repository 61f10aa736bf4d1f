// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/statusitem/DesktopStatusItem.h"

#include "platform/linux/session/SingleInstance.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/tray/TrayStatusItem.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>

namespace {

// Keeps one status item on show through one of two backends and changes over as the watcher comes
// and goes. Each setter stores its value and passes it to the backends that exist, so one made
// later can be filled from the stored values. start() makes the StatusNotifierItem once the claim
// allows it, choose() decides on each change of the watcher, and useTray() makes the tray item on
// first need. After that the tray item is kept and only switched on and off.
Q_LOGGING_CATEGORY(lcStatusItem, "tarnwick.statusitem")

}  // namespace

DesktopStatusItem::DesktopStatusItem(QString itemId, const SingleInstance* instance,
                                     QObject* parent)
    : StatusItem(parent), itemId_(std::move(itemId)) {
    // No result yet means the claim is unanswered. The setters work meanwhile, as they only store.
    // With this object as context, the connection goes when the item is destroyed first.
    if (instance && !instance->result()) {
        connect(instance, &SingleInstance::settled, this, [this](BusNameClaim claim) {
            // On Taken no backend is ever made, and backend() stays None.
            if (claim != BusNameClaim::Taken) {
                start();
            }
        });
        return;
    }
    if (!instance || instance->mayRun()) {
        start();
    }
}

void DesktopStatusItem::start() {
    sni_ = std::make_unique<SniStatusItem>(itemId_);
    // What was set while waiting, in the order a fresh item gets it.
    sni_->setImage(image_);
    sni_->setTitle(title_);
    sni_->setToolTip(toolTip_);
    sni_->setAttentionImage(attentionImage_);
    sni_->setNeedsAttention(needsAttention_);
    sni_->setMenu(menu_);
    connect(sni_.get(), &SniStatusItem::watcherPresenceChanged, this, &DesktopStatusItem::choose);
    // Without a bus connection there is no watcher to hear of, so the choice is made at once and
    // falls to the tray. With one, the backend stays None until watcherPresenceChanged brings the
    // choice.
    if (!sni_->isConnected()) {
        choose();
    }
}

// Defined here because the unique_ptr members need the complete backend types, which the header
// only forward-declares.
DesktopStatusItem::~DesktopStatusItem() = default;

void DesktopStatusItem::choose() {
    // A presence not yet known counts as absent.
    if (sni_ && sni_->isConnected() && sni_->watcherPresent().value_or(false)) {
        if (tray_) {
            tray_->setActive(false);
        }
        backend_ = Backend::StatusNotifier;
        // Sent after every choice, even when the backend is the same as before.
        emit backendChanged(backend_);
        return;
    }
    useTray();
}

void DesktopStatusItem::useTray() {
    // Qt's tray icon is made only while no watcher is on the bus: Qt then settles on XEmbed
    // for good and never exports a second item of its own.
    if (!tray_) {
        tray_ = std::make_unique<TrayStatusItem>();
        tray_->setMenu(menu_);
        tray_->setToolTip(toolTip_);
        tray_->setImage(image_);
        tray_->setTitle(title_);
        tray_->setAttentionImage(attentionImage_);
        tray_->setNeedsAttention(needsAttention_);
    }
    // Switched on even when no tray exists. backend_ records only what was found at this moment,
    // which is why performClick() goes by tray_ rather than by Backend::Tray.
    tray_->setActive(true);
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    backend_ = available ? Backend::Tray : Backend::None;
    if (!available && !noAreaReported_) {
        noAreaReported_ = true;
        qCWarning(lcStatusItem,
                  "no status area found (no StatusNotifierWatcher on the session bus, no system "
                  "tray); waiting for one to appear");
    }
    emit backendChanged(backend_);
}

void DesktopStatusItem::setTitle(const QString& title) {
    title_ = title;
    if (sni_) {
        sni_->setTitle(title);
    }
    if (tray_) {
        tray_->setTitle(title);
    }
}

void DesktopStatusItem::setImage(const BundleImage& image) {
    image_ = image;
    if (sni_) {
        sni_->setImage(image);
    }
    if (tray_) {
        tray_->setImage(image);
    }
}

void DesktopStatusItem::setToolTip(const QString& toolTip) {
    toolTip_ = toolTip;
    if (sni_) {
        sni_->setToolTip(toolTip);
    }
    if (tray_) {
        tray_->setToolTip(toolTip);
    }
}

void DesktopStatusItem::setNeedsAttention(bool needsAttention) {
    needsAttention_ = needsAttention;
    if (sni_) {
        sni_->setNeedsAttention(needsAttention);
    }
    if (tray_) {
        tray_->setNeedsAttention(needsAttention);
    }
}

void DesktopStatusItem::setAttentionImage(const BundleImage& image) {
    attentionImage_ = image;
    if (sni_) {
        sni_->setAttentionImage(image);
    }
    if (tray_) {
        tray_->setAttentionImage(image);
    }
}

void DesktopStatusItem::performClick() {
    if (backend_ == Backend::StatusNotifier && sni_) {
        sni_->performClick();
    } else if (tray_) {
        // A tray may have appeared since: the tray item checks for itself.
        tray_->performClick();
    }
}

// The menu is not owned here: menu_ is a QPointer, so if the menu is deleted, a backend made later
// gets null instead of a dangling pointer.
void DesktopStatusItem::setMenu(QMenu* menu) {
    menu_ = menu;
    if (sni_) {
        sni_->setMenu(menu);
    }
    if (tray_) {
        tray_->setMenu(menu);
    }
}

// Every item made here gets the same id and waits for the same claim; it has no QObject parent, so
// the caller owns it alone.
std::unique_ptr<StatusItem> DesktopStatusBar::createStatusItem() {
    return std::make_unique<DesktopStatusItem>(itemId_, instance_);
}
