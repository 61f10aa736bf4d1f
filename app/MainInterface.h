#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QUrl>
#include <memory>

class AppDelegate;
struct LookupService;
class Storyboard;
class StatusItemManager;

// The main interface: the status menu with its fixed items, the delegate and the status item
// controller, wired to each other. Lives for the whole run.
class MainInterface {
public:
    // services: the lookup services in the order they are tried.
    MainInterface(const Platform& platform, const Storyboard& mainStoryboard,
                  const QList<LookupService>& services);
    // One service at lookupUrl that answers in the lookup format.
    MainInterface(const Platform& platform, const Storyboard& mainStoryboard,
                  const QUrl& lookupUrl);
    ~MainInterface();

    // Builds the fixed items from a menu description (the default one in the resources unless
    // given), wires them, then lets the controller set itself up.
    void load(const QString& menuDescriptionPath = QStringLiteral(":/MainMenu.json"));

    AppDelegate& delegate() const { return *delegate_; }
    StatusItemManager& statusItemManager() const { return *statusItemManager_; }
    QMenu& menu() const { return *menu_; }

private:
    bool hasUpdater_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<StatusItemManager> statusItemManager_;
    std::unique_ptr<AppDelegate> delegate_;
};
