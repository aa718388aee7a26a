#include "ToolbarCustomizationModel.h"

#include "FlatToolbarCatalog.h"

#include <Korvex/Appearance/Localization.h>

#include <QSet>

ToolbarCustomizationModel::ToolbarCustomizationModel(QList<FlatToolbarItemSpec> current, Translate translate)
    : m_translate(translate ? std::move(translate) : Translate([](const QString& text) { return Localization::string(text); }))
{
    // The invariant holds whatever the caller passes.
    QSet<FlatToolbarItemID> seen;
    for (FlatToolbarItemSpec& spec : current) {
        if (spec.id != FlatToolbarItemID::more && !seen.contains(spec.id)) {
            seen.insert(spec.id);
            m_current.append(std::move(spec));
        }
    }
    refilter();
}

QList<FlatToolbarItemID> ToolbarCustomizationModel::currentIDs() const
{
    QList<FlatToolbarItemID> ids;
    for (const FlatToolbarItemSpec& spec : m_current)
        ids.append(spec.id);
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
    for (const FlatToolbarItemSpec& spec : std::as_const(m_current))
        inCurrent.insert(spec.id);
    const QString search = m_search.trimmed();
    m_available.clear();
    for (const FlatToolbarItemSpec& spec : FlatToolbarCatalog::catalog()) {
        if (inCurrent.contains(spec.id))
            continue;
        const bool matches = search.isEmpty() || m_translate(spec.labelKey).contains(search, Qt::CaseInsensitive)
            || FlatToolbarItemIDs::rawValue(spec.id).contains(search, Qt::CaseInsensitive);
        if (matches)
            m_available.append(spec);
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
