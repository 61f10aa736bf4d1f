// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BundleImage.h"

#include <QObject>
#include <QString>
#include <memory>

class QMenu;

// The item in the desktop's status area and its button.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusItem() override = default;

    virtual void setTitle(const QString& title) = 0;
    // A null icon removes the image.
    virtual void setImage(const BundleImage& image) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // While the item needs attention it shows the attention image in place of its icon, or
    // beside its title.
    virtual void setNeedsAttention(bool needsAttention) = 0;
    virtual void setAttentionImage(const BundleImage& image) = 0;
    // Opens the menu as a user's click would, where the desktop allows it.
    virtual void performClick() = 0;
    // The menu's aboutToShow/aboutToHide are emitted around every opening.
    virtual void setMenu(QMenu* menu) = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    // The item is sized by the panel to what it shows.
    virtual std::unique_ptr<StatusItem> createStatusItem() = 0;
};
