// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/updater/FeedUpdater.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

// Tells the user what an update check found: every outcome of a check the user asked for, and
// a newer version found by a background check. One dialog at a time; a new one replaces it.
class UpdateDialogs final : public QObject {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl& url)>;

    // openUrl opens the download page (the desktop's browser by default).
    explicit UpdateDialogs(const FeedUpdater& updater, UrlOpener openUrl = {},
                           QObject* parent = nullptr);
    ~UpdateDialogs() override;

    void present(const UpdateCheckResult& result, bool userInitiated);
    QDialog* currentDialog() const { return dialog_; }

private:
    QDialog* makeDialog(const UpdateCheckResult& result);

    UrlOpener openUrl_;
    QPointer<QDialog> dialog_;
};
