#include "InWindowMenuBar.h"

#include <Korvex/Chrome/TabStripColors.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

InWindowMenuBar::InWindowMenuBar(MainMenuSource mainMenu, QWidget* parent)
    : QWidget(parent)
    , m_mainMenu(std::move(mainMenu))
{
    m_titleFont = font();
    m_titleFont.setPixelSize(12);
    buildEntries();
}

void InWindowMenuBar::buildEntries(const QMenuBar* menu)
{
    m_entries.clear();
    qDeleteAll(findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    if (!menu && m_mainMenu)
        menu = m_mainMenu();
    if (!menu)
        return;
    const QFontMetricsF metrics(m_titleFont);
    const QList<QAction*> items = menu->actions();
    int x = leftMargin;
    for (qsizetype index = 1; index < items.size(); ++index) {
        QMenu* submenu = items[index]->menu();
        if (!submenu)
            continue;
        // Mnemonic markers are no part of the title shown.
        const QString title = items[index]->text().remove(QLatin1Char('&'));
        const int width = int(std::ceil(metrics.horizontalAdvance(title))) + 16;
        m_entries.append({title, submenu, QRect(x, 0, width, barHeight)});
        auto* label = new QLabel(title, this);
        label->setFont(m_titleFont);
        label->setForegroundRole(QPalette::WindowText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(x + 8, 5, width - 16, 16);
        label->show();
        x += width;
    }
    update();
}

const InWindowMenuBar::Entry* InWindowMenuBar::entryAt(QPoint point) const
{
    for (const Entry& entry : m_entries) {
        // QRect::contains counts the right and bottom pixel rows in; the boundary belongs to the next entry.
        if (point.x() >= entry.rect.x() && point.x() < entry.rect.x() + entry.rect.width() && point.y() >= 0
            && point.y() < barHeight)
            return &entry;
    }
    return nullptr;
}

void InWindowMenuBar::mousePressEvent(QMouseEvent* event)
{
    const Entry* entry = entryAt(event->position().toPoint());
    if (!entry || !entry->menu)
        return;
    m_shownMenu = entry->menu;
    entry->menu->popup(mapToGlobal(QPoint(entry->rect.x(), height())));
}

void InWindowMenuBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, height() - 1, width(), 1), TabStripColors::stripLineColor(TabStripColors::isDark(this)));
}

QMenu* InWindowMenuBar::shownMenuForTesting() const
{
    return m_shownMenu;
}

QSize InWindowMenuBar::sizeHint() const
{
    return {m_entries.isEmpty() ? 0 : m_entries.last().rect.right() + 1, barHeight};
}
