#pragma once

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/KeyEquivalent.h>

#include <QString>

#include <vector>

// The main menu as data: every menu, item, separator and submenu in menu order.
// The tree names each item's command by id; its title, key equivalent and symbol
// image are the command's own (CommandDescription), filled in from the registry when the
// tree is built. Widget-free, so the tree and its key equivalents are tested
// without a window; MainMenu turns it into menus.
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
    // The item shows its command under a title and key of its own instead of the
    // command's (a second item of one command).
    bool ownFace = false;
    Role role = Role::none;
    std::vector<MenuEntry> children;  // the submenu's entries
};

namespace MainMenuTree {

// The ten top-level menus in order. The grammar item of the Tools menu depends
// on whether every grammar pack the manifest lists is in the application bundle.
// Items of commands nobody described keep an empty title.
std::vector<MenuEntry> menus(bool hasBundledPacks, const CommandRegistry& registry = CommandRegistry::shared());

// The key equivalent of the command `selector`; empty for none.
KeyEquivalent keyFor(const QString& selector, const CommandRegistry& registry = CommandRegistry::shared());

} // namespace MainMenuTree
