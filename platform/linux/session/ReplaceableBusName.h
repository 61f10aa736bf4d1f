// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Owns a well-known name on a bus for as long as the program runs. A newer program that claims
// the same name takes it over; this one then hears lost() and should end, so that only one
// instance holds the name at any time.
class ReplaceableBusName final : public QObject {
    Q_OBJECT
public:
    enum class Result { Owned, NoBus, Refused };

    explicit ReplaceableBusName(QString name,
                                QDBusConnection connection = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~ReplaceableBusName() override;

    Result claim();

signals:
    void lost();

private:
    QString name_;
    QDBusConnection connection_;
    bool owned_ = false;
};
