#include "LuaPattern.h"

namespace {

// Lua's classes in the C locale, as ICU set contents (without brackets).
std::optional<QString> classContents(QChar letter)
{
    switch (letter.toLower().unicode()) {
    case 'a': return QStringLiteral("A-Za-z");
    case 'd': return QStringLiteral("0-9");
    case 'l': return QStringLiteral("a-z");
    case 's': return QStringLiteral("\\t\\n\\x{0B}\\f\\r ");
    case 'u': return QStringLiteral("A-Z");
    case 'w': return QStringLiteral("A-Za-z0-9");
    case 'x': return QStringLiteral("0-9A-Fa-f");
    case 'p': return QStringLiteral("!-/:-@\\[-`{-~");
    case 'c': return QStringLiteral("\\x{00}-\\x{1F}\\x{7F}");
    default: return std::nullopt;
    }
}

QString escaped(QChar c)
{
    if (c.isLetterOrNumber() && c.unicode() < 0x80)
        return QString(c);
    return QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
}

} // namespace

std::optional<QString> luaPatternToIcu(const QString& lua)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = lua.size();
    // "^" anchors only at the very start, "$" only at the very end.
    if (n > 0 && lua[0] == QLatin1Char('^')) {
        out += QLatin1Char('^');
        i = 1;
    }
    bool lastWasItem = false;
    while (i < n) {
        const QChar c = lua[i];
        if (c == QLatin1Char('$') && i == n - 1) {
            out += QLatin1Char('$');
            ++i;
            continue;
        }
        if (c == QLatin1Char('%')) {
            if (i + 1 >= n)
                return std::nullopt;
            const QChar next = lua[i + 1];
            if (next == QLatin1Char('b') || next == QLatin1Char('f') || next.isDigit())
                return std::nullopt;
            if (const auto contents = classContents(next))
                out += (next.isUpper() ? QStringLiteral("[^") : QStringLiteral("[")) + *contents + QLatin1Char(']');
            else
                out += escaped(next);
            i += 2;
            lastWasItem = true;
            continue;
        }
        if (c == QLatin1Char('[')) {
            QString set = QStringLiteral("[");
            qsizetype j = i + 1;
            if (j < n && lua[j] == QLatin1Char('^')) {
                set += QLatin1Char('^');
                ++j;
            }
            bool first = true;
            for (;; first = false) {
                if (j >= n)
                    return std::nullopt;
                const QChar d = lua[j];
                if (d == QLatin1Char(']') && !first)
                    break;
                if (d == QLatin1Char('%') && j + 1 < n) {
                    const QChar e = lua[j + 1];
                    if (const auto contents = classContents(e)) {
                        if (e.isUpper())
                            set += QStringLiteral("[^") + *contents + QLatin1Char(']');
                        else
                            set += *contents;
                    } else {
                        set += escaped(e);
                    }
                    j += 2;
                } else if (d == QLatin1Char('-') && !first && j + 1 < n && lua[j + 1] != QLatin1Char(']')) {
                    set += QLatin1Char('-');
                    ++j;
                } else {
                    set += escaped(d);
                    ++j;
                }
            }
            out += set + QLatin1Char(']');
            i = j + 1;
            lastWasItem = true;
            continue;
        }
        if (lastWasItem && (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('?'))) {
            out += c;
            ++i;
            lastWasItem = false;
            continue;
        }
        if (lastWasItem && c == QLatin1Char('-')) {
            out += QStringLiteral("*?");
            ++i;
            lastWasItem = false;
            continue;
        }
        if (c == QLatin1Char('.')) {
            out += QStringLiteral("[\\s\\S]");
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            out += c; // captures group alike; an empty "()" position capture is harmless
            i += 1;
            lastWasItem = c == QLatin1Char(')');
            continue;
        } else {
            out += escaped(c);
        }
        ++i;
        lastWasItem = true;
    }
    return out;
}
