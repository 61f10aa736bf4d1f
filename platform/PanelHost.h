// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop whose panel shows the status item, where that changes what a setting does there.
class PanelHost {
public:
    enum class Kind {
        // Draws the address where the status item gives it, or cannot be told.
        Other,
        // KDE Plasma: the icon only, with the address in its tooltip; the panel text comes from
        // the program's Plasma widget.
        Plasma,
        // lxqt-panel: the icon only, with the address in its tooltip.
        Lxqt,
    };

    virtual ~PanelHost() = default;
    virtual Kind kind() const = 0;
};
