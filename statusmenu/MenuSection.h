#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;

// One line of a section as its builder describes it.
struct MenuLine {
    enum class Kind {
        Address,      // enabled; choosing it copies its address
        Detail,       // disabled; shown only while details are revealed
        Placeholder,  // disabled, always shown ("Not Connected")
    };

    // Names the line across rebuilds: a line with the same key keeps its menu item (and so the
    // id a desktop host knows it by). Keys repeated within one section are told apart by their
    // order.
    QString key;
    Kind kind = Kind::Placeholder;
    QString title;
    QString address;  // Address lines: what choosing the line copies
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
    struct Line {
        QString key;  // with its occurrence, unique within the section
        MenuLine::Kind kind;
        QAction* action;
    };

    QAction* makeAction(MenuLine::Kind kind);
    void apply(const Line& line, const MenuLine& description, bool revealed);
    // The fixed item right after the section's last line, or none at the menu's end.
    QAction* itemAfterSection() const;
    bool isInMenu(const QAction* action) const;
    void discard(QAction* action);

    QPointer<QMenu> menu_;
    QPointer<QAction> heading_;
    QList<Line> lines_;
};
