// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Pictures of countries' flags installed on this machine, for the menu's location line.
class FlagImages {
public:
    // The most a flag is drawn at: a menu icon's size, twice over for dense screens.
    static constexpr QSize kMaxSize{32, 24};

    virtual ~FlagImages() = default;
    // The flag of the country of an ISO 3166-1 alpha-2 code (upper case), scaled to fit
    // kMaxSize; a null image where none is installed or it cannot be read.
    virtual QImage flag(const QString& code) = 0;
};
