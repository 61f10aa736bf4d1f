// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// A small window that hands an address to the clipboard where nothing else can: titled with
// the address, which stands selected in a read-only line. When the window gains focus, the
// address goes to the clipboard (a focused window may set it on any desktop). Escape or
// focus going elsewhere closes it.
class AddressWindow final : public QWidget {
    Q_OBJECT
public:
    explicit AddressWindow(QWidget* parent = nullptr);

    // Shows the window (again) with this address and asks for focus.
    void showAddress(const QString& address);

    QString address() const { return address_; }
    QLineEdit* addressField() const { return field_; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void copyAddress();

    QString address_;
    QLineEdit* field_;
    bool wasActive_ = false;
};
