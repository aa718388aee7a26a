#include "CompareError.h"

QString CompareError::errorDescription() const
{
    switch (code) {
    case Code::fileTooLarge:
        return fileName + QStringLiteral(" is larger than the 20 MB compare limit.");
    case Code::notText:
        return fileName + QStringLiteral(" is not a plain-text file.");
    case Code::readFailed:
        return QStringLiteral("Could not read ") + fileName + QLatin1Char('.');
    case Code::saveFailed:
        return QStringLiteral("Could not save ") + fileName + QLatin1Char('.');
    case Code::staleAlignment:
        return QStringLiteral("The comparison changed. Try again.");
    }
    return {};
}

Platform::Error CompareError::error() const
{
    return Platform::Error::make(QString::fromLatin1(domain), int(code), errorDescription());
}
