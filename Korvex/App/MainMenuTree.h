#pragma once

#include "KeyEquivalent.h"

#include <QString>

#include <vector>

// The main menu as data: every menu, item, separator and submenu with its source
// title, action selector, target, key equivalent and symbol image, in menu order.
// Widget-free, so the tree and its key equivalents are tested without a window;
// MainMenu turns it into menus.
struct MenuEntry {
    enum class Kind {
        item,
        separator,
        submenu,
        // Filled from lists when the menu is built: one item per text encoding
        // (represented object: the index in TextEncoding::all()) or per line ending
        // (represented object: its raw value), all sending `action`.
        encodingItems,
        lineEndingItems,
    };
    enum class Target { firstResponder, delegate };
    // Submenus the delegate keeps and fills itself.
    enum class Role { none, recentDocuments, editorThemes, savedMacros };

    Kind kind = Kind::item;
    QString title;   // Traditional Chinese source text
    QString action;  // selector; empty: none
    Target target = Target::firstResponder;
    KeyEquivalent key;
    QString image;  // symbol name; empty: none
    bool enabled = true;
    bool translated = true;  // false: the title is shown as written
    Role role = Role::none;
    std::vector<MenuEntry> children;  // the submenu's entries
};

namespace MainMenuTree {

// The ten top-level menus in order. The grammar item of the Tools menu depends
// on whether every grammar pack the manifest lists is in the application bundle.
std::vector<MenuEntry> menus(bool hasBundledPacks);

// The key of the first item sending `selector` that has one; empty for none.
KeyEquivalent keyFor(const QString& selector);

} // namespace MainMenuTree
