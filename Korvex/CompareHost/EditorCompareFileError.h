#pragma once

#include <Platform/Foundation/Result.h>

#include <QString>

// Why the application could not give the compare window a file; the texts are
// translated into the interface language.
struct EditorCompareFileError {
    enum class Code { tooLarge, notText, unreadable };
    static constexpr const char* domain = "EditorCompareFileError";
    Code code = Code::unreadable;
    QString fileName;

    QString errorDescription() const;
    Platform::Error error() const;
    // True when `error` was made by error() with this code.
    static bool is(const Platform::Error& error, Code code);
};
