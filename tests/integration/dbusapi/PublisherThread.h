// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class BusStatusPublisher;

// The program's side on the private bus: a BusStatusPublisher in a thread of its own, on a
// connection of its own that owns org.tarnwick.Tarnwick. The test's thread can then block in a
// call while the publisher answers.
class PublisherThread {
public:
    PublisherThread();
    ~PublisherThread();

    // How the bus name is taken: as the program does (kept), or so that another can take it
    // over, or taking it over from one that lets it.
    enum class Claim { Keep, Yield, TakeOver };

    // Connects, makes the publisher and takes the bus name.
    bool start(QString* why, Claim claim = Claim::Keep);
    // The publisher, the name and the connection go.
    void stop();

    void publish(const AddressStatus& status);
    // Runs work in the publisher's thread, on its connection, and waits for it.
    void run(const std::function<void(QDBusConnection&)>& work);

    int refreshes() const { return refreshes_; }
    // What Copy put on the clipboard, in order: the publisher's copyRequested, as the program
    // hands it to its pasteboard.
    QStringList copies() const;
    QString uniqueName() const { return uniqueName_; }

private:
    QThread thread_;
    QObject* context_;  // lives in thread_
    BusStatusPublisher* publisher_ = nullptr;
    QString connectionName_;
    QString uniqueName_;
    std::atomic<int> refreshes_{0};
    mutable QMutex copiesLock_;
    QStringList copies_;
};

// Keeps every PropertiesChanged the test's connection hears.
class PropertiesChangedRecorder : public QObject {
    Q_OBJECT
public:
    bool listen();
    QList<QDBusMessage> messages;

public slots:
    void record(const QDBusMessage& message) { messages.append(message); }
};

// A status with a value in every field.
AddressStatus fullStatus();
