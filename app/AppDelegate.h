#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QPointer>
#include <memory>

class Storyboard;
#include "statusmenu/StatusItemManager.h"
class WindowController;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // mainStoryboard holds the preferences window controller; it must outlive the delegate.
    AppDelegate(const Platform& platform, const Storyboard& mainStoryboard,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    StatusItemManager* statusItemManager() const { return statusItemManager_; }
    void setStatusItemManager(StatusItemManager* manager) { statusItemManager_ = manager; }
    WindowController* preferencesWindowController() const {
        return preferencesWindowController_.get();
    }

    void applicationDidFinishLaunching();
    void openPreferences(QObject* sender = nullptr);

    void registerDefaultSettings();
    void showPreferencesWindow();

private:
    Platform platform_;
    const Storyboard& mainStoryboard_;
    QPointer<StatusItemManager> statusItemManager_;
    std::unique_ptr<WindowController> preferencesWindowController_;
};
