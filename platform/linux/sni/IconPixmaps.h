#pragma once

#include "platform/linux/sni/SniTypes.h"

#include <QIcon>
#include <QImage>

// The sizes a status item offers its host, so that no host has to scale.
inline constexpr int kIconPixmapSizes[] = {16, 22, 24, 32, 48};

// The icon as status-item images. A mask icon (drawn in the panel's colours on other systems)
// is drawn light with a dark rim, which reads on dark and on light panels alike. A null icon
// gives no images.
IconPixmapList iconPixmaps(const QIcon& icon);

// The icon as Qt shows it in a tray: a mask icon drawn as above, any other one unchanged.
QIcon legibleIcon(const QIcon& icon);

// One image in the protocol's form: ARGB32, network byte order.
IconPixmap toIconPixmap(const QImage& image);
// And back, for checks and hosts' sake.
QImage fromIconPixmap(const IconPixmap& pixmap);
