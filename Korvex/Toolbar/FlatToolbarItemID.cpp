#include "FlatToolbarItemID.h"

#include <QHash>

#include <array>

namespace {

const std::array<QString, FlatToolbarItemIDs::count>& rawValues()
{
    static const std::array<QString, FlatToolbarItemIDs::count> values{
#define KORVEX_ITEM_NAME(name) QStringLiteral(#name),
        KORVEX_FLAT_TOOLBAR_ITEM_IDS(KORVEX_ITEM_NAME)
#undef KORVEX_ITEM_NAME
    };
    return values;
}

} // namespace

QString FlatToolbarItemIDs::rawValue(FlatToolbarItemID id)
{
    return rawValues()[std::size_t(id)];
}

std::optional<FlatToolbarItemID> FlatToolbarItemIDs::fromRawValue(const QString& rawValue)
{
    static const QHash<QString, FlatToolbarItemID> byName = [] {
        QHash<QString, FlatToolbarItemID> names;
        for (int index = 0; index < count; ++index)
            names.insert(rawValues()[std::size_t(index)], FlatToolbarItemID(index));
        return names;
    }();
    const auto found = byName.constFind(rawValue);
    if (found == byName.constEnd())
        return std::nullopt;
    return *found;
}
