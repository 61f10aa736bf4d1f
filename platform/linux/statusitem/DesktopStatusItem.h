// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusItem.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <memory>

class SingleInstance;
class SniStatusItem;
class TrayStatusItem;

// The status item on a Linux desktop: a StatusNotifierItem while a StatusNotifierWatcher is on
// the session bus, else Qt's tray icon where an XEmbed tray exists. It switches to the
// StatusNotifierItem whenever a watcher appears (and back when it goes). With neither, it warns
// once (tarnwick.statusitem) and waits for one. Given the program's single-instance claim, it shows
// nothing (not even on the bus) until the claim is answered, and nothing at all in a second
// instance.
class DesktopStatusItem final : public StatusItem {
    Q_OBJECT
public:
    enum class Backend { None, StatusNotifier, Tray };

    explicit DesktopStatusItem(QString itemId, const SingleInstance* instance = nullptr,
                               QObject* parent = nullptr);
    ~DesktopStatusItem() override;

    void setTitle(const QString& title) override;
    void setImage(const BundleImage& image) override;
    void setToolTip(const QString& toolTip) override;
    void setNeedsAttention(bool needsAttention) override;
    void setAttentionImage(const BundleImage& image) override;
    void performClick() override;
    void setMenu(QMenu* menu) override;

    Backend backend() const { return backend_; }
    // Nothing while the single-instance claim is unanswered.
    SniStatusItem* statusNotifierItem() const { return sni_.get(); }
    TrayStatusItem* trayItem() const { return tray_.get(); }

signals:
    void backendChanged(DesktopStatusItem::Backend backend);

private:
    void start();
    void choose();
    void useTray();

    QString itemId_;
    std::unique_ptr<SniStatusItem> sni_;
    std::unique_ptr<TrayStatusItem> tray_;
    Backend backend_ = Backend::None;
    bool noAreaReported_ = false;

    QString title_;
    BundleImage image_;
    QString toolTip_;
    bool needsAttention_ = false;
    BundleImage attentionImage_;
    QPointer<QMenu> menu_;
};

class DesktopStatusBar final : public StatusBar {
public:
    // instance: the program's single-instance claim its items wait for, if any; it must
    // outlive them.
    explicit DesktopStatusBar(QString itemId, const SingleInstance* instance = nullptr)
        : itemId_(std::move(itemId)), instance_(instance) {}
    std::unique_ptr<StatusItem> createStatusItem() override;

private:
    QString itemId_;
    const SingleInstance* instance_;
};
