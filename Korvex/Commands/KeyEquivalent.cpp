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
    if (!linuxKeys.isEmpty() && !key.isEmpty())
        return linuxKeys;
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

QString KeyEquivalent::tableText() const
{
    if (key.size() != 1)
        return {};
    QString text;
    // The tables' own order: Control, Option, Shift, Command.
    if (modifiers & control)
        text += QChar(0x2303);
    if (modifiers & option)
        text += QChar(0x2325);
    if (modifiers & shift)
        text += QChar(0x21E7);
    if (modifiers & command)
        text += QChar(0x2318);
    switch (key.front().unicode()) {
    case 0xF700: return text + QChar(0x2191);
    case 0xF701: return text + QChar(0x2193);
    case 0xF702: return text + QChar(0x2190);
    case 0xF703: return text + QChar(0x2192);
    case 0x0009: return text + QChar(0x21E5);
    case 0x001B: return text + QChar(0x238B);
    default: return text + key.toUpper();
    }
}
