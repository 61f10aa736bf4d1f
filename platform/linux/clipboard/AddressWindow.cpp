// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/clipboard/AddressWindow.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

AddressWindow::AddressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), field_(new QLineEdit(this)) {
    field_->setReadOnly(true);
    // Wide enough for the longest IPv4 address, and for the title above it.
    field_->setMinimumWidth(
        field_->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) * 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    setFocusProxy(field_);
}

void AddressWindow::showAddress(const QString& address) {
    address_ = address;
    wasActive_ = false;
    setWindowTitle(address);
    field_->setText(address);
    field_->selectAll();
    adjustSize();
    show();
    raise();
    activateWindow();
    field_->setFocus(Qt::OtherFocusReason);
    // Shown while already focused: no new activation will come.
    if (isActiveWindow()) {
        copyAddress();
    }
}

void AddressWindow::copyAddress() {
    wasActive_ = true;
    QGuiApplication::clipboard()->setText(address_, QClipboard::Clipboard);
}

void AddressWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) {
        return;
    }
    if (isActiveWindow()) {
        copyAddress();
    } else if (wasActive_) {
        close();
    }
}

void AddressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
