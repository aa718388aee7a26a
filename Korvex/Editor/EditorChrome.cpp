#include "EditorChrome.h"

#include "EditorTextView.h"
#include "StatusLine.h"

#include <QWidget>

#include <algorithm>

namespace {

template <typename Bar>
bool takesRoom(const Bar& bar)
{
    const QWidget* widget = bar.widget ? bar.widget() : nullptr;
    return widget && !widget->isHidden();
}

// A place that holds several entries, and one that holds one: what `owner` put there goes.
template <typename Owned>
void removeOwnedBy(std::vector<Owned>& places, const QObject* owner)
{
    std::erase_if(places, [owner](const Owned& place) { return place.owner == owner; });
}

template <typename Owned>
void removeOwnedBy(std::optional<Owned>& place, const QObject* owner)
{
    if (place && place->owner == owner)
        place.reset();
}

} // namespace

template <typename Entry>
void EditorChrome::fill(std::vector<Owned<Entry>>& places, QObject* owner, Entry entry)
{
    places.push_back({owner, std::move(entry)});
    watch(owner);
}

template <typename Entry>
void EditorChrome::fill(std::optional<Owned<Entry>>& place, QObject* owner, Entry entry)
{
    place = Owned<Entry>{owner, std::move(entry)};
    watch(owner);
}

void EditorChrome::watch(QObject* owner)
{
    // Leaving twice is harmless: an owner with several places is watched once per place.
    connect(owner, &QObject::destroyed, this, [this, owner] { leave(owner); });
}

void EditorChrome::addTopBar(QObject* owner, TopBar bar)
{
    fill(m_topBars, owner, std::move(bar));
}

void EditorChrome::setBottomBar(QObject* owner, BottomBar bar)
{
    fill(m_bottomBar, owner, std::move(bar));
}

void EditorChrome::setWindowBars(QObject* owner, WindowBars bars)
{
    fill(m_windowBars, owner, std::move(bars));
}

void EditorChrome::setSideColumn(QObject* owner, SideColumn column)
{
    fill(m_sideColumn, owner, std::move(column));
}

void EditorChrome::setSplitColumn(QObject* owner, SplitColumn column)
{
    fill(m_splitColumn, owner, std::move(column));
}

void EditorChrome::addStatusItem(QObject* owner, StatusItem item)
{
    fill(m_statusItems, owner, std::move(item));
}

void EditorChrome::addStatusOverride(QObject* owner, StatusOverride item)
{
    fill(m_statusOverrides, owner, std::move(item));
}

void EditorChrome::leave(const QObject* owner)
{
    removeOwnedBy(m_topBars, owner);
    removeOwnedBy(m_statusItems, owner);
    removeOwnedBy(m_statusOverrides, owner);
    removeOwnedBy(m_bottomBar, owner);
    removeOwnedBy(m_sideColumn, owner);
    removeOwnedBy(m_splitColumn, owner);
    removeOwnedBy(m_windowBars, owner);
}

double EditorChrome::windowBarsHeight() const
{
    return m_windowBars && m_windowBars->entry ? m_windowBars->entry() : 0;
}

double EditorChrome::topBarsHeight() const
{
    double height = 0;
    for (const auto& bar : m_topBars)
        height += takesRoom(bar.entry) ? bar.entry.height : 0;
    return height;
}

double EditorChrome::areaBarsHeight() const
{
    double height = 0;
    for (const auto& bar : m_topBars)
        height += !bar.entry.spansWindow && takesRoom(bar.entry) ? bar.entry.height : 0;
    return height;
}

void EditorChrome::placeTopBars(double top, double width, double areaX, double areaWidth)
{
    double above = top;
    for (const auto& [owner, bar] : m_topBars) {
        if (!takesRoom(bar))
            continue;
        const QRect frame = bar.spansWindow ? QRect(0, int(std::max(above, 0.0)), int(width), int(bar.height))
                                            : QRectF(areaX, above, areaWidth, bar.height).toRect();
        above += bar.height;
        if (bar.place)
            bar.place(frame);
    }
}

double EditorChrome::bottomBarHeight() const
{
    return m_bottomBar && takesRoom(m_bottomBar->entry) ? m_bottomBar->entry.height : 0;
}

QWidget* EditorChrome::bottomBarWidget() const
{
    return m_bottomBar && m_bottomBar->entry.widget ? m_bottomBar->entry.widget() : nullptr;
}

void EditorChrome::placeBottomBar(const QRectF& frame)
{
    if (!bottomBarWidget() || !m_bottomBar->entry.place)
        return;
    m_bottomBar->entry.place(frame.toRect());
}

double EditorChrome::sideColumnWidth() const
{
    return m_sideColumn && m_sideColumn->entry.wanted && m_sideColumn->entry.wanted() ? m_sideColumn->entry.width : 0;
}

void EditorChrome::placeSideColumn(double x, double top, double height, bool allowed)
{
    if (!m_sideColumn || !m_sideColumn->entry.place)
        return;
    const SideColumn& column = m_sideColumn->entry;
    column.place(QRectF(x, top, column.width, height).toRect(), allowed && sideColumnWidth() > 0);
}

QWidget* EditorChrome::splitColumnWidget() const
{
    return m_splitColumn && m_splitColumn->entry.widget ? m_splitColumn->entry.widget() : nullptr;
}

bool EditorChrome::splitColumnFillsArea() const
{
    return m_splitColumn && m_splitColumn->entry.fillsArea && m_splitColumn->entry.fillsArea();
}

void EditorChrome::followLayout(double maxOffset)
{
    if (m_splitColumn && m_splitColumn->entry.followLayout)
        m_splitColumn->entry.followLayout(maxOffset);
}

void EditorChrome::switchSideColumn(bool shown)
{
    if (m_sideColumn && m_sideColumn->entry.switched)
        m_sideColumn->entry.switched(shown);
}

bool EditorChrome::isSideColumnSwitchedOn() const
{
    return m_sideColumn && m_sideColumn->entry.isSwitchedOn && m_sideColumn->entry.isSwitchedOn();
}

void EditorChrome::redrawSideColumn()
{
    if (m_sideColumn && m_sideColumn->entry.redraw)
        m_sideColumn->entry.redraw();
}

bool EditorChrome::openSplitColumn()
{
    return m_splitColumn && m_splitColumn->entry.open && m_splitColumn->entry.open();
}

void EditorChrome::closeSplitColumn()
{
    if (m_splitColumn && m_splitColumn->entry.close)
        m_splitColumn->entry.close();
}

bool EditorChrome::takesTypedText(const QWidget* focused) const
{
    return m_splitColumn && m_splitColumn->entry.takesTypedText && m_splitColumn->entry.takesTypedText(focused);
}

void EditorChrome::fillStatus(StatusLine::Inputs& inputs) const
{
    for (const auto& item : m_statusItems) {
        if (item.entry)
            item.entry(inputs);
    }
}

QString EditorChrome::statusOverride() const
{
    for (const auto& item : m_statusOverrides) {
        if (QString text = item.entry ? item.entry() : QString(); !text.isEmpty())
            return text;
    }
    return {};
}

// The signals' argument types are complete here.
#include "moc_EditorChrome.cpp"
