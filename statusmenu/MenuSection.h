// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

// One line of a section as its builder describes it.
struct MenuLine {
    enum class Kind {
        Address,      // enabled; choosing it copies its address
        Detail,       // disabled; shown only while details are revealed
        Placeholder,  // disabled, always shown ("Not Connected")
    };

    // Names the line across rebuilds: a line of the same kind and key keeps its menu item (and
    // so the id a desktop host knows it by). Keys repeated within one section are told apart by
    // their order.
    QString key;
    Kind kind = Kind::Placeholder;
    QString title;
    QString address;         // Address lines: what choosing the line copies
    QImage icon = QImage();  // drawn before the title; none when null
    // Address lines: a non-empty group makes the line a radio item of that group, checked when
    // `checked` is; at most one line of a group is checked, and choosing a line does not move
    // the mark (it copies).
    QString radioGroup = QString();
    bool checked = false;
};

// A block of lines that stands right after its heading item in the status menu and owns them.
// A rebuild changes the menu only where the lines differ: an unchanged line keeps its item and
// sends nothing, a line whose key stays changes in place, and only lines that appear or go are
// inserted or removed. Linear in the number of lines, apart from what Qt itself costs per
// inserted or removed item.
class MenuSection : public QObject {
    Q_OBJECT
public:
    // heading: the fixed item the section follows; none puts the section at the menu's end.
    MenuSection(QMenu* menu, QAction* heading, QObject* parent = nullptr);
    ~MenuSection() override;

    // Detail lines are visible when revealed is true.
    void setLines(const QList<MenuLine>& lines, bool revealed);
    void clear();
    void setRevealed(bool revealed);

    // The section's items in menu order, and its detail lines among them.
    QList<QAction*> items() const;
    QList<QAction*> detailItems() const;
    bool isEmpty() const { return lines_.isEmpty(); }

signals:
    // An address line was chosen; the item is the line itself.
    void addressChosen(QAction* item);

private:
    // What a line is matched by across rebuilds.
    struct LineKey {
        MenuLine::Kind kind = MenuLine::Kind::Placeholder;
        QString key;
        friend bool operator==(const LineKey&, const LineKey&) = default;
        friend size_t qHash(const LineKey& k, size_t seed = 0) {
            return qHashMulti(seed, static_cast<int>(k.kind), k.key);
        }
    };

    struct Line {
        LineKey key;
        QAction* action = nullptr;
        // What the item was last given: a line that did not change is not even looked at.
        QString title;
        QString address;
        QImage icon;
        bool visible = true;
        QString radioGroup;
        bool checked = false;
    };

    QAction* makeAction(MenuLine::Kind kind);
    void apply(Line& line, const MenuLine& description, bool revealed, bool fresh);
    // Puts the radio marks back where the lines say, after a click moved them.
    void restoreMarks();
    QActionGroup* radioGroup(const QString& name);
    // The item right after lastLine (none: after the heading), or none at the menu's end.
    QAction* itemAfter(const QAction* lastLine) const;
    // The section's items stand in the menu together, in order, as it left them.
    bool isIntact() const;
    void discard(QAction* action);

    QPointer<QMenu> menu_;
    QPointer<QAction> heading_;
    QList<Line> lines_;
    QHash<QString, QActionGroup*> radioGroups_;
};
