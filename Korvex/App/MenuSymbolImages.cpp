#include "MenuSymbolImages.h"

#include <Korvex/Chrome/TablerIcon.h>

#include <QApplication>
#include <QHash>
#include <QPalette>

namespace {

const QHash<QString, QString>& iconNames()
{
    static const QHash<QString, QString> names{
        {"info.circle", "info-circle"},
        {"gearshape", "settings"},
        {"macwindow.badge.plus", "browser-plus"},
        {"plus.square", "square-plus"},
        {"folder", "folder"},
        {"folder.badge.plus", "folder-plus"},
        {"square.grid.3x3", "grid-3x3"},
        {"xmark", "x"},
        {"xmark.rectangle", "square-x"},
        {"square.and.arrow.down", "download"},
        {"square.and.arrow.down.on.square", "file-download"},
        {"arrow.clockwise", "refresh"},
        {"arrow.uturn.backward", "arrow-back-up"},
        {"arrow.uturn.forward", "arrow-forward-up"},
        {"scissors", "scissors"},
        {"doc.on.doc", "copy"},
        {"doc.on.clipboard", "clipboard"},
        {"trash", "trash"},
        {"selection.pin.in.out", "select-all"},
        {"magnifyingglass", "search"},
        {"arrow.triangle.2.circlepath", "replace"},
        {"chevron.down", "chevron-down"},
        {"chevron.up", "chevron-up"},
        {"arrow.right.to.line", "arrow-bar-to-right"},
        {"text.magnifyingglass", "file-search"},
        {"command", "command"},
        {"rectangle.topthird.inset.filled", "layout-navbar"},
        {"paragraphsign", "pilcrow"},
        {"rectangle.split.3x1", "layout-sidebar-right"},
        {"textformat.abc", "abc"},
        {"rectangle.bottomthird.inset.filled", "layout-bottombar"},
        {"increase.indent", "indent-increase"},
        {"space", "space"},
        {"rectangle.split.2x1", "layout-columns"},
        {"macwindow.on.rectangle", "app-window"},
        {"sidebar.left", "layout-sidebar"},
        {"line.3.horizontal.decrease.circle", "filter"},
        {"plus.magnifyingglass", "zoom-in"},
        {"minus.magnifyingglass", "zoom-out"},
        {"arrow.counterclockwise", "restore"},
        {"pin", "pin"},
        {"rectangle.compress.vertical", "layout-navbar-collapse"},
        {"slider.horizontal.3", "adjustments-horizontal"},
        {"circle.lefthalf.filled", "contrast"},
        {"calendar", "calendar"},
        {"link", "link"},
        {"character.cursor.ibeam", "cursor-text"},
        {"list.bullet.indent", "list-tree"},
        {"exclamationmark.triangle", "alert-triangle"},
        {"shippingbox", "package"},
        {"arrow.down.circle", "circle-arrow-down"},
        {"record.circle", "player-record"},
        {"play.circle", "player-play"},
        {"minus.circle", "circle-minus"},
        {"arrow.up.left.and.arrow.down.right", "arrows-diagonal"},
        {"chevron.right", "chevron-right"},
        {"chevron.left", "chevron-left"},
    };
    return names;
}

} // namespace

QString MenuSymbolImages::iconName(const QString& symbolName)
{
    return iconNames().value(symbolName);
}

QIcon MenuSymbolImages::icon(const QString& symbolName)
{
    const QString name = iconName(symbolName);
    if (name.isEmpty() || !TablerIcon::exists(name))
        return {};
    constexpr int size = 16;
    const QPalette palette = QApplication::palette();
    QIcon icon;
    icon.addPixmap(TablerIcon::image(name, size, palette.color(QPalette::Active, QPalette::WindowText)), QIcon::Normal);
    icon.addPixmap(TablerIcon::image(name, size, palette.color(QPalette::Disabled, QPalette::WindowText)), QIcon::Disabled);
    icon.addPixmap(TablerIcon::image(name, size, palette.color(QPalette::Active, QPalette::HighlightedText)), QIcon::Active);
    icon.addPixmap(TablerIcon::image(name, size, palette.color(QPalette::Active, QPalette::HighlightedText)), QIcon::Selected);
    return icon;
}
