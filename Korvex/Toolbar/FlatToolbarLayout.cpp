#include "FlatToolbarLayout.h"

#include <algorithm>
#include <cmath>

FlatToolbarLayout::Metrics FlatToolbarLayout::metrics(bool small)
{
    return small ? Metrics{.iconSize = 15, .buttonSize = 24, .gap = 7} : Metrics{};
}

FlatToolbarLayout::Result FlatToolbarLayout::compute(const QList<FlatToolbarItemSpec>& specs,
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
    const bool hasPin = std::ranges::any_of(specs, [](const FlatToolbarItemSpec& spec) {
        return spec.id == FlatToolbarItemID::pin;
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
        const FlatToolbarItemSpec* spec;
        QRect frame;
    };
    QList<Placed> placed;
    int x = margin;
    for (const FlatToolbarItemSpec& spec : specs) {
        if (spec.id == FlatToolbarItemID::pin)
            continue;
        // Once one button overflowed, x stays past the limit, so every later one is hidden too.
        if (isHidden(spec.id) || x + side > rightLimit) {
            result.hidden.insert(spec.id);
            continue;
        }
        const QRect frame(x, y, side, side);
        result.frames.insert(spec.id, frame);
        placed.append({&spec, frame});
        x += side + (spec.groupEnd ? size.gap : spacing);
    }

    for (qsizetype index = 0; index + 1 < placed.size(); ++index) {
        if (placed[index].spec->groupEnd) {
            const qreal rightEdge = placed[index].frame.x() + side;
            result.separatorXs.append((rightEdge + placed[index + 1].frame.x()) * 0.5);
        }
    }
    return result;
}
