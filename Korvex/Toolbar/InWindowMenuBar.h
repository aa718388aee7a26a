#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QMenuBar;

// A row of the main menu's titles inside a window, each opening its menu as a
// pop-up under the title. The entries describe the main menu as it was at the
// last buildEntries(); after the main menu is replaced (a change of interface
// language) the owner rebuilds them. No document window places one: Linux
// windows carry the main menu in their own menu bar. Main thread only.
class InWindowMenuBar : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QPointer<QMenu> menu;
        QRect rect;  // the clickable area of the title
    };

    static constexpr int barHeight = 26;
    static constexpr int leftMargin = 8;

    // The application's main menu as it is when asked; none: the bar is empty
    // until buildEntries() gets a menu.
    using MainMenuSource = std::function<const QMenuBar*()>;

    explicit InWindowMenuBar(MainMenuSource mainMenu, QWidget* parent = nullptr);

    // Rebuilds the entries and title labels from `menu` (the main menu when none
    // is given): every item after the first (the application menu) that has a submenu.
    void buildEntries(const QMenuBar* menu = nullptr);
    const QList<Entry>& entries() const { return m_entries; }
    // The entry under a point of the bar (left and top edges inside, right and bottom not).
    const Entry* entryAt(QPoint point) const;
    // The menu popped up by the last click (tests close it).
    QMenu* shownMenuForTesting() const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MainMenuSource m_mainMenu;
    QList<Entry> m_entries;
    QFont m_titleFont;
    QPointer<QMenu> m_shownMenu;
};
