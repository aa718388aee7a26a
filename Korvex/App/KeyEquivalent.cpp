#include "KeyEquivalent.h"

namespace {

int qtKey(QChar key)
{
    switch (key.unicode()) {
    case 0xF700: return Qt::Key_Up;
    case 0xF701: return Qt::Key_Down;
    case 0xF702: return Qt::Key_Left;
    case 0xF703: return Qt::Key_Right;
    case 0x0009: return Qt::Key_Tab;
    case 0x001B: return Qt::Key_Escape;
    default: break;
    }
    // Printable keys: Qt names letters by their upper-case code and every other
    // printable key by its own character.
    return key.toUpper().unicode();
}

} // namespace

QKeySequence KeyEquivalent::keySequence() const
{
    if (key.size() != 1)
        return {};
    int modifiersQt = 0;
    if (modifiers & command)
        modifiersQt |= Qt::CTRL;
    if (modifiers & option)
        modifiersQt |= Qt::ALT;
    if (modifiers & control)
        modifiersQt |= Qt::META;
    if (modifiers & shift)
        modifiersQt |= Qt::SHIFT;
    return QKeySequence(modifiersQt | qtKey(key.front()));
}
