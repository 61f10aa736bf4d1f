// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>

// How the icon is drawn for the status area, at build time (see RenderIcons.cpp) and by the
// tests that hold the build's pictures to it. Both give a size × size image.

// A template (mask) icon, which other systems draw in the panel's colours: light with a dark
// rim, which reads on dark and on light panels alike.
QImage drawTemplateLook(const QIcon& icon, int size);

// Any other icon, as it is.
QImage drawPlainLook(const QIcon& icon, int size);
