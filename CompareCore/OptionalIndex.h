#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>

// An index that may be absent, in the eight bytes of the index itself: a row
// of a long comparison holds three of them, and std::optional doubled each.
// Reads and converts like std::optional<qsizetype>; every qsizetype is a value.
class OptionalIndex {
public:
    constexpr OptionalIndex() = default;
    constexpr OptionalIndex(std::nullopt_t) {}
    constexpr OptionalIndex(qsizetype value) : m_value(value) {}
    constexpr OptionalIndex(std::optional<qsizetype> value) : m_value(value.value_or(none)) {}

    constexpr bool has_value() const { return m_value != none; }
    constexpr explicit operator bool() const { return has_value(); }
    // Only when there is a value, as with std::optional.
    constexpr qsizetype operator*() const { return m_value; }
    constexpr qsizetype& operator*() { return m_value; }
    constexpr qsizetype value_or(qsizetype fallback) const { return has_value() ? m_value : fallback; }
    constexpr operator std::optional<qsizetype>() const
    {
        return has_value() ? std::optional<qsizetype>(m_value) : std::nullopt;
    }

    friend constexpr bool operator==(OptionalIndex, OptionalIndex) = default;
    friend constexpr bool operator==(OptionalIndex index, std::nullopt_t) { return !index.has_value(); }

private:
    static constexpr qsizetype none = std::numeric_limits<qsizetype>::min();
    qsizetype m_value = none;
};
