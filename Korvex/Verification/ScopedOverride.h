#pragma once

#include <utility>

// Points a store's static override location (or any other variable) somewhere else
// for the lifetime of this object, then puts the previous value back.
template <typename T>
class ScopedOverride {
public:
    ScopedOverride(T& variable, T value)
        : m_variable(variable)
        , m_saved(std::exchange(variable, std::move(value)))
    {
    }
    ~ScopedOverride() { m_variable = std::move(m_saved); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T& m_variable;
    T m_saved;
};
