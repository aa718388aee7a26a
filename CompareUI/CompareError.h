#pragma once

#include <Platform/Foundation/Result.h>

#include <QString>

// The errors the compare window raises (and a host's file service may return).
// Descriptions are English and never translated.
struct CompareError {
    enum class Code { fileTooLarge, notText, readFailed, saveFailed, staleAlignment };

    static constexpr const char* domain = "CompareError";

    Code code = Code::readFailed;
    QString fileName;  // empty for staleAlignment

    static CompareError fileTooLarge(QString name) { return {Code::fileTooLarge, std::move(name)}; }
    static CompareError notText(QString name) { return {Code::notText, std::move(name)}; }
    static CompareError readFailed(QString name) { return {Code::readFailed, std::move(name)}; }
    static CompareError saveFailed(QString name) { return {Code::saveFailed, std::move(name)}; }
    static CompareError staleAlignment() { return {Code::staleAlignment, {}}; }

    QString errorDescription() const;
    // As an error value: this domain, the case's position as the code (0 …
    // 4) and errorDescription().
    Platform::Error error() const;

    friend bool operator==(const CompareError&, const CompareError&) = default;
};
