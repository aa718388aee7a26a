#pragma once

#include <QString>
#include <Qt>

// The stored form of keys and modifiers in macro steps and its Qt counterpart.
// Keys that type no character (Return, Tab, arrows, Delete, ...) are stored by their
// virtual key code; every other key by the characters it typed, with key code 0.
namespace MacroKeys {

inline constexpr quint64 shiftFlag = 0x20000;
inline constexpr quint64 controlFlag = 0x40000;
inline constexpr quint64 optionFlag = 0x80000;
inline constexpr quint64 commandFlag = 0x100000;
inline constexpr quint64 numericPadFlag = 0x200000;

// Command is Ctrl here, Option is Alt and Control is Meta.
quint64 flags(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers modifiers(quint64 flags);

// Whether a key only modifies others (Shift, Ctrl, Caps Lock, ...): pressed alone
// it types nothing.
bool isModifierKey(int qtKey);

// The virtual key code of a key that needs one; 0 for the others.
quint16 virtualKeyCode(int qtKey);
// The Qt key a step replays: its virtual key code's when it has one, else the
// key that types its first character (Qt::Key_unknown when there is none).
int qtKey(quint16 keyCode, quint64 flags, const QString& characters);

} // namespace MacroKeys
