// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"
#include "platform/CopiedAddress.h"

#include <QObject>
#include <QString>
#include <optional>

// What became of asking the running program to copy an address.
struct CopyResult {
    enum class Outcome {
        Copied,         // text: the address copied
        NothingToCopy,  // it has no such address; text: its reason
        NotRunning,     // none runs in this session (or there is no session bus); text: why
        Refused,        // it refused the caller; text: its reason
        Failed,         // it did not answer, or out of form; text: why
    };
    Outcome outcome = Outcome::Failed;
    QString text;
};

// The program running in this session, as a command in a terminal sees it: what it knows and
// when that changes. The command asks it instead of looking anything up itself.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RunningInstance() override = default;

    // Whether one runs in this session now.
    virtual bool isRunning() = 0;
    // What it knows now; nothing, with the reason in error, when it does not answer.
    virtual std::optional<AddressStatus> readStatus(QString* error) = 0;
    // From now on, statusChanged() follows each change it announces, and appeared() and
    // disappeared() its coming and going. Its whole status comes first through statusChanged()
    // too, now and after each appeared(), once it answers: one that does not answer is asked
    // again until it does. False, with the reason in error, when that cannot be watched (no
    // session bus).
    virtual bool watch(QString* error) = 0;
    // Asks it to copy the address to the clipboard it owns, and waits for its answer. It is
    // never started for this: a command that ends cannot hold the clipboard itself.
    virtual CopyResult copy(CopiedAddress which) = 0;

signals:
    // The whole status after a change it announced.
    void statusChanged(const AddressStatus& status);
    void appeared();
    void disappeared();
};
