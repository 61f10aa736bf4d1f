/*
 * Keeps one process-wide delegate in a function-local static QPointer, so callers read null once
 * that object is destroyed.
 */
#include "app/Application.h"

#include <QObject>
#include <QPointer>

namespace {
QPointer<QObject>& delegateSlot() {
    static QPointer<QObject> delegate;
    return delegate;
}
}  // namespace

QObject* applicationDelegate() {
    return delegateSlot();
}

void setApplicationDelegate(QObject* delegate) {
    delegateSlot() = delegate;
}
