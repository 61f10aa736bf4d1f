// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusmenu/MenuSection.h"

#include "statusmenu/MenuOperations.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

MenuSection::MenuSection(QMenu* menu, QAction* heading, QObject* parent)
    : QObject(parent), menu_(menu), heading_(heading) {}

MenuSection::~MenuSection() = default;

void MenuSection::setLines(const QList<MenuLine>& lines, bool revealed) {
    // The first old line of each key not yet taken over (its index + 1; 0: none left), and from
    // each old line the next one of the same key: the n-th line of a key takes over the n-th
    // old line of that key.
    QHash<LineKey, qsizetype> firstOld;
    firstOld.reserve(lines_.size());
    QList<qsizetype> nextOld(lines_.size(), -1);
    for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
        qsizetype& first = firstOld[lines_[i].key];
        nextOld[i] = first - 1;
        first = i + 1;
    }

    // Which old line each new one takes over. A line that would have to move up past another
    // kept line is taken out and put back at its new place (rare: the system reordered); so are
    // all of them if someone else moved or took out the section's items.
    struct Planned {
        LineKey key;
        qsizetype old = -1;  // the old line it keeps, or -1 for a new item
        bool moved = false;
    };
    const bool intact = isIntact();
    QList<Planned> plan;
    plan.reserve(lines.size());
    QList<bool> kept(lines_.size(), false);
    QList<bool> reused(lines_.size(), false);
    QList<QAction*> keptInOrder;
    qsizetype lastKept = -1;
    for (const MenuLine& line : lines) {
        Planned planned{{line.kind, line.key}};
        const auto found = firstOld.find(planned.key);
        if (found != firstOld.end() && *found > 0) {
            const qsizetype old = *found - 1;
            *found = nextOld[old] + 1;
            planned.old = old;
            reused[old] = true;
            planned.moved = !intact || old < lastKept;
            if (!planned.moved) {
                lastKept = old;
                kept[old] = true;
                keptInOrder.append(lines_[old].action);
            }
        }
        plan.append(std::move(planned));
    }

    // Lines that go leave the menu; moved ones leave it too but keep their item.
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (kept[i]) {
            continue;
        }
        if (menu_) {
            menuops::removeItem(*menu_, lines_[i].action);
        }
        if (!reused[i]) {
            discard(lines_[i].action);
        }
    }

    // Every new or moved item goes in right before the next kept one, or at the section's end.
    QAction* const after = itemAfter(keptInOrder.isEmpty() ? nullptr : keptInOrder.constLast());
    QList<Line> next;
    next.reserve(lines.size());
    qsizetype nextKept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Planned& planned = plan[i];
        const MenuLine& description = lines[i];
        const bool fresh = planned.old < 0;
        Line line;
        if (fresh) {
            line.key = planned.key;
            line.action = makeAction(description.kind);
        } else {
            // Each old line is taken over once at most.
            line = std::move(lines_[planned.old]);
        }
        apply(line, description, revealed, fresh);
        if (planned.old >= 0 && !planned.moved) {
            ++nextKept;
        } else if (menu_) {
            menu_->insertAction(nextKept < keptInOrder.size() ? keptInOrder[nextKept] : after,
                                line.action);
        }
        next.append(std::move(line));
    }
    lines_ = std::move(next);
}

void MenuSection::clear() {
    setLines({}, false);
}

void MenuSection::setRevealed(bool revealed) {
    for (Line& line : lines_) {
        if (line.key.kind == MenuLine::Kind::Detail) {
            line.visible = revealed;
            line.action->setVisible(revealed);
        }
    }
}

QList<QAction*> MenuSection::items() const {
    QList<QAction*> items;
    items.reserve(lines_.size());
    for (const Line& line : lines_) {
        items.append(line.action);
    }
    return items;
}

QList<QAction*> MenuSection::detailItems() const {
    QList<QAction*> items;
    for (const Line& line : lines_) {
        if (line.key.kind == MenuLine::Kind::Detail) {
            items.append(line.action);
        }
    }
    return items;
}

// The section owns its items, so that lines still in the menu when it goes are freed with it.
QAction* MenuSection::makeAction(MenuLine::Kind kind) {
    auto* action = new QAction(this);
    action->setEnabled(kind == MenuLine::Kind::Address);
    if (kind == MenuLine::Kind::Address) {
        connect(action, &QAction::triggered, this, [this, action] {
            // Triggering a radio item checks it: the mark belongs where the data puts it.
            restoreMarks();
            emit addressChosen(action);
        });
    }
    return action;
}

void MenuSection::apply(Line& line, const MenuLine& description, bool revealed, bool fresh) {
    // Only what differs is set: an unchanged line sends nothing to the desktop.
    QAction& action = *line.action;
    if (fresh || line.title != description.title) {
        line.title = description.title;
        menuops::setItemTitle(action, line.title);
    }
    const bool visible = line.key.kind != MenuLine::Kind::Detail || revealed;
    if (fresh || line.visible != visible) {
        line.visible = visible;
        action.setVisible(visible);
    }
    const QString& address =
        line.key.kind == MenuLine::Kind::Address ? description.address : QString();
    if (fresh || line.address != address) {
        line.address = address;
        menuops::setRepresentedObject(action, line.address);
    }
    if (fresh || line.icon != description.icon) {
        line.icon = description.icon;
        action.setIcon(line.icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(line.icon)));
    }
    const QString& group =
        line.key.kind == MenuLine::Kind::Address ? description.radioGroup : QString();
    if (fresh || line.radioGroup != group) {
        line.radioGroup = group;
        action.setCheckable(!group.isEmpty());
        action.setActionGroup(group.isEmpty() ? nullptr : radioGroup(group));
        // A new group's mark is set afresh below.
        line.checked = !description.checked;
    }
    const bool checked = !group.isEmpty() && description.checked;
    if (line.checked != checked) {
        line.checked = checked;
        action.setChecked(checked);
    }
}

void MenuSection::restoreMarks() {
    // The unchecked first: checking a line of an exclusive group unchecks the others anyway.
    for (const bool checked : {false, true}) {
        for (const Line& line : std::as_const(lines_)) {
            if (!line.radioGroup.isEmpty() && line.checked == checked) {
                line.action->setChecked(checked);
            }
        }
    }
}

QActionGroup* MenuSection::radioGroup(const QString& name) {
    QActionGroup*& group = radioGroups_[name];
    if (!group) {
        group = new QActionGroup(this);
        // Exclusive, not ExclusiveOptional: a click on the checked line leaves it checked.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
    return group;
}

QAction* MenuSection::itemAfter(const QAction* lastLine) const {
    const QAction* anchor = lastLine ? lastLine : heading_.data();
    if (!menu_ || !anchor) {
        return nullptr;
    }
    const QList<QAction*> actions = menu_->actions();
    const qsizetype index = actions.indexOf(anchor);
    return index < 0 ? nullptr : actions.value(index + 1, nullptr);
}

bool MenuSection::isIntact() const {
    if (lines_.isEmpty()) {
        return true;
    }
    if (!menu_) {
        return false;
    }
    // One pass over the menu's list, without touching the items themselves.
    const QList<QAction*> actions = menu_->actions();
    const qsizetype first = actions.indexOf(lines_.constFirst().action);
    if (first < 0 || first + lines_.size() > actions.size()) {
        return false;
    }
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (actions[first + i] != lines_[i].action) {
            return false;
        }
    }
    return true;
}

void MenuSection::discard(QAction* action) {
    // Later: the item may be the sender of the action that is running now.
    action->deleteLater();
}
