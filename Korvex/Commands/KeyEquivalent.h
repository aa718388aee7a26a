#pragma once

#include <QKeySequence>
#include <QString>

// A menu item's key equivalent as the command tables write it: the key as stored
// (lower-case letters; U+F700...U+F703 for the arrow keys, U+0009 for Tab, U+001B
// for Escape) and a modifier mask in the tables' own bits. On this desktop Command
// becomes Ctrl, Option becomes Alt and Control becomes Meta; since Linux desktops
// keep Meta (Super) for themselves, an item whose key uses Control, or would share
// its key with another item, carries the key it gets here in `linuxKeys`.
struct KeyEquivalent {
    static constexpr unsigned shift = 0x20000;
    static constexpr unsigned control = 0x40000;
    static constexpr unsigned option = 0x80000;
    static constexpr unsigned command = 0x100000;

    static constexpr QChar upArrow = QChar(0xF700);
    static constexpr QChar downArrow = QChar(0xF701);
    static constexpr QChar leftArrow = QChar(0xF702);
    static constexpr QChar rightArrow = QChar(0xF703);
    static constexpr QChar tab = QChar(0x0009);
    static constexpr QChar escape = QChar(0x001B);

    QString key;             // empty: no key equivalent
    unsigned modifiers = 0;  // ignored without a key
    QKeySequence linuxKeys{};  // empty: the key above, translated

    // The same key with the sequence it gets on this desktop.
    KeyEquivalent onLinux(QKeySequence keys) const
    {
        KeyEquivalent changed = *this;
        changed.linuxKeys = std::move(keys);
        return changed;
    }
    // The key as the command tables write it, in their symbols ("⌃⌥⌘P").
    QString tableText() const;

    bool isEmpty() const { return key.isEmpty(); }
    // The sequence Qt binds: `linuxKeys` when set, else the translated key; empty
    // for no key or a key it cannot express.
    QKeySequence keySequence() const;

    friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

// The command tables' shorthand for writing a key: key(cmd | shift, "s"),
// key(opt | cmd, KeyEquivalent::upArrow).onLinux(QKeySequence(...)).
namespace KeyEquivalents {

inline constexpr unsigned cmd = KeyEquivalent::command;
inline constexpr unsigned shift = KeyEquivalent::shift;
inline constexpr unsigned opt = KeyEquivalent::option;
inline constexpr unsigned ctrl = KeyEquivalent::control;

inline KeyEquivalent key(unsigned modifiers, QChar character)
{
    return {QString(character), modifiers, {}};
}

inline KeyEquivalent key(unsigned modifiers, const char* text)
{
    return {QString::fromLatin1(text), modifiers, {}};
}

} // namespace KeyEquivalents
