#pragma once

#include "platform/Platform.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Maps controller identifiers to factories, the way a form file names its controllers.
class Storyboard {
public:
    using Factory = std::function<std::unique_ptr<QObject>(const Platform& platform)>;

    Storyboard(QString name, const Platform& platform);

    const QString& name() const { return name_; }
    void registerController(const QString& identifier, Factory factory);
    // Nothing for an identifier that no factory was registered under.
    std::unique_ptr<QObject> instantiateControllerWithIdentifier(const QString& identifier) const;

private:
    QString name_;
    Platform platform_;
    QHash<QString, Factory> factories_;
};
