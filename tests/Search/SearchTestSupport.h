#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include <ostream>
#include <vector>

namespace Platform {
inline void PrintTo(const TextRange& range, std::ostream* out)
{
    *out << "{" << range.location << ", " << range.length << "}";
}
} // namespace Platform

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline std::vector<Platform::TextRange> ranges(std::initializer_list<std::pair<qsizetype, qsizetype>> list)
{
    std::vector<Platform::TextRange> out;
    for (const auto& [location, length] : list)
        out.push_back(Platform::TextRange{location, length});
    return out;
}
