#pragma once

#include <QtGlobal>

#include <cstdint>
#include <limits>
#include <optional>

// An index that may be absent, in four bytes: a row of a long comparison holds
// three of them, and its rows are the largest thing a comparison keeps.
// Reads and converts like std::optional<qsizetype>; every index from 0 up to
// 2^31 - 1 is a value, which covers every line and row the engine handles (it
// numbers lines in 32 bits throughout).
class OptionalIndex {
public:
    constexpr OptionalIndex() = default;
    constexpr OptionalIndex(std::nullopt_t) {}
    constexpr OptionalIndex(qsizetype value) : m_value(stored(value)) {}
    constexpr OptionalIndex(std::optional<qsizetype> value) : m_value(value ? stored(*value) : none) {}

    constexpr bool has_value() const { return m_value != none; }
    constexpr explicit operator bool() const { return has_value(); }
    // Only when there is a value, as with std::optional.
    constexpr qsizetype operator*() const { return m_value; }
    constexpr qsizetype value_or(qsizetype fallback) const { return has_value() ? qsizetype(m_value) : fallback; }
    constexpr operator std::optional<qsizetype>() const
    {
        return has_value() ? std::optional<qsizetype>(m_value) : std::nullopt;
    }

    friend constexpr bool operator==(OptionalIndex, OptionalIndex) = default;
    friend constexpr bool operator==(OptionalIndex index, std::nullopt_t) { return !index.has_value(); }

private:
    static constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();

    static constexpr std::int32_t stored(qsizetype value)
    {
        Q_ASSERT(value > none && value <= std::numeric_limits<std::int32_t>::max());
        return std::int32_t(value);
    }

    std::int32_t m_value = none;
};
