#include "MacroKeys.h"

#include <QList>

#include <array>
#include <utility>

namespace {

// Virtual key codes of the keys without characters of their own, as macro files
// from other desktops store them too.
constexpr std::array<std::pair<int, quint16>, 16> virtualKeys{{
    {Qt::Key_Return, 36},
    {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},
    {Qt::Key_Space, 49},
    {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},
    {Qt::Key_Enter, 76},
    {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116},
    {Qt::Key_Delete, 117},
    {Qt::Key_End, 119},
    {Qt::Key_PageDown, 121},
    {Qt::Key_Left, 123},
    {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},
}};

constexpr std::array<std::pair<Qt::KeyboardModifier, quint64>, 5> modifierFlags{{
    {Qt::ShiftModifier, MacroKeys::shiftFlag},
    {Qt::MetaModifier, MacroKeys::controlFlag},
    {Qt::AltModifier, MacroKeys::optionFlag},
    {Qt::ControlModifier, MacroKeys::commandFlag},
    {Qt::KeypadModifier, MacroKeys::numericPadFlag},
}};

} // namespace

quint64 MacroKeys::flags(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    for (const auto& [modifier, flag] : modifierFlags) {
        if (modifiers.testFlag(modifier))
            flags |= flag;
    }
    return flags;
}

Qt::KeyboardModifiers MacroKeys::modifiers(quint64 flags)
{
    Qt::KeyboardModifiers modifiers;
    for (const auto& [modifier, flag] : modifierFlags) {
        if (flags & flag)
            modifiers |= modifier;
    }
    return modifiers;
}

bool MacroKeys::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

quint16 MacroKeys::virtualKeyCode(int qtKey)
{
    for (const auto& [key, code] : virtualKeys) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

int MacroKeys::qtKey(quint16 keyCode, quint64 flags, const QString& characters)
{
    if (keyCode == 48)
        return (flags & shiftFlag) ? Qt::Key_Backtab : Qt::Key_Tab;
    for (const auto& [key, code] : virtualKeys) {
        if (code == keyCode && keyCode != 0)
            return key;
    }
    if (characters.isEmpty())
        return Qt::Key_unknown;
    switch (characters.front().unicode()) {
    case u'\r':
    case u'\n':
        return Qt::Key_Return;
    case u'\t':
        return Qt::Key_Tab;
    case u'\b':
    case 0x7F:
        return Qt::Key_Backspace;
    case 0x1B:
        return Qt::Key_Escape;
    default:
        break;
    }
    // Qt names a printable key by the upper-case form of what it types.
    const char32_t first = characters.toUcs4().front();
    const QList<uint> upper = QString::fromUcs4(&first, 1).toUpper().toUcs4();
    return upper.size() == 1 ? int(upper.front()) : int(first);
}
