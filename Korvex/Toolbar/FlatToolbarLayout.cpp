#include "FlatToolbarLayout.h"

#include <algorithm>
#include <cmath>

FlatToolbarLayout::Metrics FlatToolbarLayout::metrics(bool small)
{
    return small ? Metrics{.iconSize = 15, .buttonSize = 24, .gap = 7} : Metrics{};
}

FlatToolbarLayout::Result FlatToolbarLayout::compute(const QList<FlatToolbarItemSpec>& toolbarItems,
                                                     const QSet<QString>& hiddenRawValues, int width, int height,
                                                     bool small)
{
    const Metrics size = metrics(small);
    const int side = size.buttonSize;
    const int y = int(std::floor((height - side) * 0.5));
    Result result;

    result.moreFrame = QRect(std::max(width - margin - side, margin), y, side, side);
    int rightLimit = result.moreFrame.left() - size.gap;

    const auto isHidden = [&](FlatToolbarItemID id) {
        return hiddenRawValues.contains(FlatToolbarItemIDs::rawValue(id));
    };
    const bool hasPin = std::ranges::any_of(toolbarItems, [](const FlatToolbarItemSpec& toolbarItem) {
        return toolbarItem.id == FlatToolbarItemID::pin;
    });
    if (hasPin) {
        if (isHidden(FlatToolbarItemID::pin)) {
            result.hidden.insert(FlatToolbarItemID::pin);
        } else {
            const QRect pin(rightLimit - side, y, side, side);
            result.frames.insert(FlatToolbarItemID::pin, pin);
            rightLimit = pin.left() - size.gap;
        }
    }

    struct Placed {
        const FlatToolbarItemSpec* toolbarItem;
        QRect frame;
    };
    QList<Placed> placed;
    int x = margin;
    for (const FlatToolbarItemSpec& toolbarItem : toolbarItems) {
        if (toolbarItem.id == FlatToolbarItemID::pin)
            continue;
        // Once one button overflowed, x stays past the limit, so every later one is hidden too.
        if (isHidden(toolbarItem.id) || x + side > rightLimit) {
            result.hidden.insert(toolbarItem.id);
            continue;
        }
        const QRect frame(x, y, side, side);
        result.frames.insert(toolbarItem.id, frame);
        placed.append({&toolbarItem, frame});
        x += side + (toolbarItem.groupEnd ? size.gap : spacing);
    }

    for (qsizetype index = 0; index + 1 < placed.size(); ++index) {
        if (placed[index].toolbarItem->groupEnd) {
            const qreal rightEdge = placed[index].frame.x() + side;
            result.separatorXs.append((rightEdge + placed[index + 1].frame.x()) * 0.5);
        }
    }
    return result;
}
