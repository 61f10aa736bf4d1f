#include "statusmenu/MenuSection.h"

#include "statusmenu/MenuOperations.h"

#include <QAction>
#include <QMenu>

namespace {

// The key a line is matched by: its kind, its builder's key and how often that key came before.
QString lineKey(const MenuLine& line, QHash<QString, int>& seen) {
    const QString base = QString::number(static_cast<int>(line.kind)) + QLatin1Char(':') + line.key;
    const int occurrence = seen[base]++;
    return occurrence == 0 ? base : base + QLatin1Char('#') + QString::number(occurrence);
}

}  // namespace

MenuSection::MenuSection(QMenu* menu, QAction* heading, QObject* parent)
    : QObject(parent), menu_(menu), heading_(heading) {}

MenuSection::~MenuSection() = default;

void MenuSection::setLines(const QList<MenuLine>& lines, bool revealed) {
    QHash<QString, qsizetype> oldIndex;
    oldIndex.reserve(lines_.size());
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        oldIndex.insert(lines_[i].key, i);
    }

    // Which old line each new one takes over. A line that would have to move up past another
    // kept line is taken out and put back at its new place (rare: the system reordered).
    struct Planned {
        QString key;
        qsizetype old = -1;  // the old line it keeps, or -1 for a new item
        bool moved = false;
    };
    QList<Planned> plan;
    plan.reserve(lines.size());
    QList<bool> kept(lines_.size(), false);
    QHash<QString, int> seen;
    qsizetype lastKept = -1;
    for (const MenuLine& line : lines) {
        Planned planned{lineKey(line, seen)};
        const auto found = oldIndex.constFind(planned.key);
        if (found != oldIndex.cend()) {
            planned.old = *found;
            // An item someone else took out of the menu goes back in.
            planned.moved = *found < lastKept || !isInMenu(lines_[*found].action);
            if (!planned.moved) {
                lastKept = *found;
                kept[*found] = true;
            }
        }
        plan.append(std::move(planned));
    }

    QAction* after = itemAfterSection();
    // Lines that go leave the menu; moved ones leave it too but keep their item.
    QList<bool> reused(lines_.size(), false);
    for (const Planned& planned : std::as_const(plan)) {
        if (planned.old >= 0) {
            reused[planned.old] = true;
        }
    }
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
    QList<Line> next;
    next.reserve(lines.size());
    QList<QAction*> keptInOrder;
    for (const Planned& planned : std::as_const(plan)) {
        if (planned.old >= 0 && !planned.moved) {
            keptInOrder.append(lines_[planned.old].action);
        }
    }
    qsizetype nextKept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Planned& planned = plan[i];
        const MenuLine& description = lines[i];
        Line line{planned.key, description.kind, nullptr};
        if (planned.old >= 0) {
            line.action = lines_[planned.old].action;
        } else {
            line.action = makeAction(description.kind);
        }
        apply(line, description, revealed);
        if (planned.old >= 0 && !planned.moved) {
            ++nextKept;
        } else if (menu_) {
            menu_->insertAction(nextKept < keptInOrder.size() ? keptInOrder[nextKept] : after,
                                line.action);
        }
        next.append(line);
    }
    lines_ = std::move(next);
}

void MenuSection::clear() {
    setLines({}, false);
}

void MenuSection::setRevealed(bool revealed) {
    for (const Line& line : std::as_const(lines_)) {
        if (line.kind == MenuLine::Kind::Detail) {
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
        if (line.kind == MenuLine::Kind::Detail) {
            items.append(line.action);
        }
    }
    return items;
}

// The section owns its items, so that lines still in the menu when it goes are freed with it.
QAction* MenuSection::makeAction(MenuLine::Kind kind) {
    auto* action = new QAction(this);
    if (kind == MenuLine::Kind::Address) {
        connect(action, &QAction::triggered, this, [this, action] { emit addressChosen(action); });
    }
    return action;
}

void MenuSection::apply(const Line& line, const MenuLine& description, bool revealed) {
    // Each setter below compares first: an unchanged line sends nothing to the desktop.
    QAction& action = *line.action;
    menuops::setItemTitle(action, description.title);
    action.setEnabled(line.kind == MenuLine::Kind::Address);
    action.setVisible(line.kind != MenuLine::Kind::Detail || revealed);
    menuops::setRepresentedObject(
        action, line.kind == MenuLine::Kind::Address ? description.address : QString());
}

QAction* MenuSection::itemAfterSection() const {
    if (!menu_) {
        return nullptr;
    }
    const QList<QAction*> actions = menu_->actions();
    const QAction* last = lines_.isEmpty() ? heading_.data() : lines_.constLast().action;
    if (!last) {
        return nullptr;
    }
    const qsizetype index = actions.indexOf(last);
    return index < 0 ? nullptr : actions.value(index + 1, nullptr);
}

bool MenuSection::isInMenu(const QAction* action) const {
    return menu_ && action->associatedObjects().contains(menu_.data());
}

void MenuSection::discard(QAction* action) {
    // Later: the item may be the sender of the action that is running now.
    action->deleteLater();
}
