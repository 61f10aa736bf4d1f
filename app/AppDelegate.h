// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"
#include "statusitem/StatusItemManager.h"

#include <QObject>
#include <QPointer>
#include <memory>

class PreferencesViewController;
class HistoryWindow;
class StatusAreaNotice;
class QWidget;

// The application's side of start-up and of the preferences window.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(const Platform& platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    StatusItemManager* statusItemManager() const { return statusItemManager_; }
    // Where the preferences window finds the lookup services to offer.
    void setStatusItemManager(StatusItemManager* manager) { statusItemManager_ = manager; }
    // The preferences window's controller; none before the window was first opened.
    PreferencesViewController* preferences() const { return preferences_.get(); }

    // Once this instance is the only one in the session.
    void start();
    void registerDefaultSettings();

public slots:
    // Created when first asked for, then shown again as it was left.
    void openPreferences();

public:
    // The history window; none before it was first opened.
    HistoryWindow* history() const { return history_.get(); }
    // One window: made when first asked for, then raised. Nothing without a history.
    void openHistory();

private:
    static void centreOnScreen(QWidget& window);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Platform platform_;
    QPointer<StatusItemManager> statusItemManager_;
    std::unique_ptr<PreferencesViewController> preferences_;
    std::unique_ptr<HistoryWindow> history_;
    // Made at the start where the platform has a shell to ask.
    std::unique_ptr<StatusAreaNotice> statusAreaNotice_;
};
