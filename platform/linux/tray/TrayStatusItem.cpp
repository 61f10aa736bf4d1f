#include "platform/linux/tray/TrayStatusItem.h"

#include "platform/linux/sni/IconPixmaps.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent) {
    connect(&trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A left click opens the menu too, as on panels that have one button.
                if (reason == QSystemTrayIcon::Trigger && menu_) {
                    performClick();
                }
            });
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setTitle(const QString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    updateIcon();
}

void TrayStatusItem::setImage(const QIcon& image) {
    image_ = legibleIcon(image);
    updateIcon();
}

void TrayStatusItem::setToolTip(const QString& toolTip) {
    trayIcon_.setToolTip(toolTip);
}

void TrayStatusItem::performClick() {
    if (menu_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        menu_->popup(QCursor::pos());
    }
}

void TrayStatusItem::setMenu(QMenu* menu) {
    menu_ = menu;
    trayIcon_.setContextMenu(menu);
}

void TrayStatusItem::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (!active_) {
        trayIcon_.hide();
    }
    updateIcon();
}

void TrayStatusItem::updateIcon() {
    if (!title_.isEmpty()) {
        trayIcon_.setIcon(renderTitle(title_));
    } else {
        trayIcon_.setIcon(image_);
    }
    // Without an image there is nothing to show; the icon stays until one is given.
    if (active_ && !trayIcon_.icon().isNull()) {
        trayIcon_.show();
    }
}

QIcon TrayStatusItem::renderTitle(const QString& title) {
    // Trays hand out square slots: the text is drawn in two halves of the address when it is
    // long, so it stays readable at 22-32 px.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QStringList lines = {title};
        const qsizetype dot = title.indexOf(QLatin1Char('.'), title.size() / 2 - 1);
        if (title.size() > 7 && dot > 0) {
            lines = {title.left(dot + 1), title.mid(dot + 1)};
        }
        QFont font = painter.font();
        font.setBold(true);
        int pixelSize = size / static_cast<int>(lines.size());
        for (; pixelSize > 4; --pixelSize) {
            font.setPixelSize(pixelSize);
            const QFontMetrics metrics(font);
            bool fits = metrics.height() * lines.size() <= size;
            for (const QString& line : lines) {
                fits = fits && metrics.horizontalAdvance(line) <= size;
            }
            if (fits) {
                break;
            }
        }
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        // Light text on a dark rim reads on light and on dark trays.
        const QString text = lines.join(QLatin1Char('\n'));
        painter.setPen(QColor(0x20, 0x20, 0x20));
        for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
            painter.drawText(QRect(offset, QSize(size, size)), Qt::AlignCenter, text);
        }
        painter.setPen(QColor(0xf2, 0xf2, 0xf2));
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
