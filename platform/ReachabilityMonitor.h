#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Watches the network's state on a thread of its own.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ReachabilityMonitor() override = default;

    // Reads the current state, which counts as a change. False when watching cannot start.
    virtual bool start() = 0;

signals:
    // Posted on the main thread, only when the state differs from the last one posted.
    void reachabilityChanged();
};

// Gives no monitor, and fills in the system's error, when one cannot be created.
using ReachabilityMonitorFactory =
    std::function<std::unique_ptr<ReachabilityMonitor>(QString* error)>;
