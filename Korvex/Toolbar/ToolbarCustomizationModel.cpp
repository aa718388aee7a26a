#include "ToolbarCustomizationModel.h"

#include "FlatToolbarCatalog.h"

#include <Korvex/Appearance/Localization.h>

#include <QSet>

ToolbarCustomizationModel::ToolbarCustomizationModel(QList<FlatToolbarItemSpec> current, Translate translate)
    : m_translate(translate ? std::move(translate) : Translate([](const QString& text) { return Localization::string(text); }))
{
    // The invariant holds whatever the caller passes.
    QSet<FlatToolbarItemID> seen;
    for (FlatToolbarItemSpec& toolbarItem : current) {
        if (toolbarItem.id != FlatToolbarItemID::more && !seen.contains(toolbarItem.id)) {
            seen.insert(toolbarItem.id);
            m_current.append(std::move(toolbarItem));
        }
    }
    refilter();
}

QList<FlatToolbarItemID> ToolbarCustomizationModel::currentIDs() const
{
    QList<FlatToolbarItemID> ids;
    for (const FlatToolbarItemSpec& toolbarItem : m_current)
        ids.append(toolbarItem.id);
    return ids;
}

void ToolbarCustomizationModel::setSearchText(const QString& text)
{
    m_search = text;
    refilter();
}

void ToolbarCustomizationModel::refilter()
{
    QSet<FlatToolbarItemID> inCurrent;
    for (const FlatToolbarItemSpec& toolbarItem : std::as_const(m_current))
        inCurrent.insert(toolbarItem.id);
    const QString search = m_search.trimmed();
    m_available.clear();
    for (const FlatToolbarItemSpec& toolbarItem : FlatToolbarCatalog::catalog()) {
        if (inCurrent.contains(toolbarItem.id))
            continue;
        const bool matches = search.isEmpty() || m_translate(toolbarItem.labelKey).contains(search, Qt::CaseInsensitive)
            || FlatToolbarItemIDs::rawValue(toolbarItem.id).contains(search, Qt::CaseInsensitive);
        if (matches)
            m_available.append(toolbarItem);
    }
}

std::optional<qsizetype> ToolbarCustomizationModel::add(qsizetype availableRow)
{
    if (availableRow < 0 || availableRow >= m_available.size())
        return std::nullopt;
    m_current.append(m_available[availableRow]);
    refilter();
    return m_current.size() - 1;
}

std::optional<qsizetype> ToolbarCustomizationModel::remove(qsizetype currentRow, bool* removed)
{
    if (removed)
        *removed = false;
    if (currentRow < 0 || currentRow >= m_current.size())
        return std::nullopt;
    m_current.removeAt(currentRow);
    if (removed)
        *removed = true;
    refilter();
    if (m_available.isEmpty())
        return std::nullopt;
    return std::min(currentRow, m_available.size() - 1);
}

std::optional<qsizetype> ToolbarCustomizationModel::moveUp(qsizetype currentRow)
{
    if (currentRow <= 0 || currentRow >= m_current.size())
        return std::nullopt;
    m_current.swapItemsAt(currentRow, currentRow - 1);
    return currentRow - 1;
}

std::optional<qsizetype> ToolbarCustomizationModel::moveDown(qsizetype currentRow)
{
    if (currentRow < 0 || currentRow + 1 >= m_current.size())
        return std::nullopt;
    m_current.swapItemsAt(currentRow, currentRow + 1);
    return currentRow + 1;
}

void ToolbarCustomizationModel::reset()
{
    m_current = FlatToolbarCatalog::defaultItems();
    refilter();
}

ToolbarCustomizationModel::Buttons ToolbarCustomizationModel::buttons(qsizetype availableRow, qsizetype currentRow) const
{
    return {.add = availableRow >= 0 && availableRow < m_available.size(),
            .remove = currentRow >= 0 && currentRow < m_current.size(),
            .moveUp = currentRow > 0 && currentRow < m_current.size(),
            .moveDown = currentRow >= 0 && currentRow + 1 < m_current.size()};
}
