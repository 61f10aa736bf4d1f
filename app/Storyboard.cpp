/*
 * Keeps factories by identifier and runs the matching one with the stored platform on each
 * request, so nothing made is cached here; registering an identifier again replaces its factory.
 */
#include "app/Storyboard.h"

Storyboard::Storyboard(QString name, const Platform& platform)
    : name_(std::move(name)), platform_(platform) {}

void Storyboard::registerController(const QString& identifier, Factory factory) {
    factories_.insert(identifier, std::move(factory));
}

std::unique_ptr<QObject> Storyboard::instantiateControllerWithIdentifier(
    const QString& identifier) const {
    const auto it = factories_.constFind(identifier);
    if (it == factories_.cend()) {
        return nullptr;
    }
    return (*it)(platform_);
}
