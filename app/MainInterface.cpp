#include "app/MainInterface.h"

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "externaladdress/LookupService.h"
#include "statusmenu/StatusItemManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

MainInterface::MainInterface(const Platform& platform, const Storyboard& mainStoryboard,
                             const QList<LookupService>& services)
    : hasUpdater_(platform.sharedUpdater != nullptr),
      menu_(std::make_unique<QMenu>()),
      statusItemManager_(std::make_unique<StatusItemManager>(platform, services)),
      delegate_(std::make_unique<AppDelegate>(platform, mainStoryboard)) {}

MainInterface::MainInterface(const Platform& platform, const Storyboard& mainStoryboard,
                             const QUrl& lookupUrl)
    : MainInterface(platform, mainStoryboard,
                    {LookupService::inLookupFormat(QStringLiteral("Built-in"), lookupUrl)}) {}

MainInterface::~MainInterface() {
    if (applicationDelegate() == delegate_.get()) {
        setApplicationDelegate(nullptr);
    }
}

void MainInterface::load(const QString& menuDescriptionPath) {
    QFile file(menuDescriptionPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("MainInterface: cannot read the menu description %s",
               qUtf8Printable(menuDescriptionPath));
    }
    const QJsonArray items =
        QJsonDocument::fromJson(file.readAll()).object().value("items").toArray();
    if (items.size() < 3) {
        qFatal("MainInterface: the menu description needs at least three fixed items");
    }

    StatusItemManager* manager = statusItemManager_.get();
    AppDelegate* delegate = delegate_.get();
    for (const QJsonValue& value : items) {
        const QJsonObject description = value.toObject();
        QAction* item = nullptr;
        if (description.value("separator").toBool()) {
            item = menu_->addSeparator();
        } else {
            item = menu_->addAction(description.value("title").toString());
            item->setEnabled(description.value("enabled").toBool(true));
        }
        const QString action = description.value("action").toString();
        if (action == QLatin1String("refresh:")) {
            QObject::connect(item, &QAction::triggered, manager,
                             [manager, item] { manager->refresh(item); });
        } else if (action == QLatin1String("checkForUpdates:")) {
            QObject::connect(item, &QAction::triggered, manager,
                             [manager, item] { manager->checkForUpdates(item); });
            // Built without an update feed, updates come with the system's packages: the item
            // keeps its place but cannot be chosen.
            item->setEnabled(item->isEnabled() && hasUpdater_);
        } else if (action == QLatin1String("openPreferences:")) {
            QObject::connect(item, &QAction::triggered, delegate,
                             [delegate, item] { delegate->openPreferences(item); });
        } else if (action == QLatin1String("terminate:")) {
            QObject::connect(item, &QAction::triggered, qApp, &QCoreApplication::quit,
                             Qt::QueuedConnection);
        } else if (!action.isEmpty()) {
            qFatal("MainInterface: unknown action %s in the menu description",
                   qUtf8Printable(action));
        }
    }

    // The controller is the menu's delegate.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, manager,
                     [manager, this] { manager->menuWillOpen(menu_.get()); });
    QObject::connect(menu_.get(), &QMenu::aboutToHide, manager,
                     [manager, this] { manager->menuDidClose(menu_.get()); });

    manager->setMenu(menu_.get());
    delegate->setStatusItemManager(manager);
    setApplicationDelegate(delegate);
    manager->awakeFromNib();
}
