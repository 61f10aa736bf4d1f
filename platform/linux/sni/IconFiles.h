#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Images written where a host can load them by path: hosts built on the Ayatana indicator
// service read only IconName, never IconPixmap. The files live in a private directory of the
// session's runtime directory and go with the process.
class IconFiles {
public:
    IconFiles();
    ~IconFiles();

    // The path of a PNG holding the image, named by its content so that a host that caches by
    // name sees a new image as a new name. Empty if it cannot be written.
    QString pathFor(const QImage& image);
    // A fully transparent image: "no icon" for hosts that would otherwise draw a broken one.
    QString blankPath();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QHash<QByteArray, QString> written_;
};
