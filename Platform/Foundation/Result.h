#pragma once

#include <QString>

#include <expected>

namespace Platform {

// Errors travel as values; nothing throws across module boundaries.
struct Error {
    QString domain;
    int code = 0;
    QString description;

    static Error make(QString domain, int code, QString description)
    {
        return Error{std::move(domain), code, std::move(description)};
    }
};

template <typename T>
using Result = std::expected<T, Error>;

// Result<void> success value, for readability at return sites.
inline Result<void> ok() { return {}; }

inline std::unexpected<Error> failure(QString domain, int code, QString description)
{
    return std::unexpected(Error{std::move(domain), code, std::move(description)});
}

} // namespace Platform
