#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Owns one window and shows it on request.
class WindowController : public QObject {
    Q_OBJECT
public:
    explicit WindowController(QWidget* window, QObject* parent = nullptr);
    ~WindowController() override;

    QWidget* window() const { return window_; }
    void showWindow(QObject* sender);

private:
    QPointer<QWidget> window_;
};
