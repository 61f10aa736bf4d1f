// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusmenu/AddressSection.h"

// Forwards to a MenuSection that exists only while a menu is set; without one, the item lists are
// empty.
AddressSection::~AddressSection() = default;

void AddressSection::setMenu(QMenu* menu, QAction* heading) {
    // Deletes the old section's items with it; the new section stays empty until setLines runs
    // again.
    section_.reset();
    if (menu) {
        section_ = std::make_unique<MenuSection>(menu, heading);
        connect(section_.get(), &MenuSection::addressChosen, this, &AddressSection::addressChosen);
    }
}

void AddressSection::setRevealed(bool revealed) {
    // Kept even without a section, so that lines set later follow it.
    revealed_ = revealed;
    if (section_) {
        section_->setRevealed(revealed);
    }
}

QList<QAction*> AddressSection::items() const {
    return section_ ? section_->items() : QList<QAction*>();
}

QList<QAction*> AddressSection::detailItems() const {
    return section_ ? section_->detailItems() : QList<QAction*>();
}

void AddressSection::setLines(const QList<MenuLine>& lines) {
    // Without a menu the lines are dropped, not stored for a later setMenu.
    if (section_) {
        section_->setLines(lines, revealed_);
    }
}

void AddressSection::clear() {
    if (section_) {
        section_->clear();
    }
}
