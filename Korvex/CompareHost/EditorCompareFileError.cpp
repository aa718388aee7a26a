#include "EditorCompareFileError.h"

#include <Korvex/Appearance/Localization.h>

QString EditorCompareFileError::errorDescription() const
{
    QString key;
    switch (code) {
    case Code::tooLarge:
        key = QStringLiteral("「%@」超過 20 MB，無法比對。");
        break;
    case Code::notText:
        key = QStringLiteral("「%@」不是純文字檔，無法比對。");
        break;
    case Code::unreadable:
        key = QStringLiteral("無法讀取「%@」。");
        break;
    }
    return Localization::format(key, {fileName});
}

Platform::Error EditorCompareFileError::error() const
{
    return Platform::Error::make(QString::fromLatin1(domain), int(code), errorDescription());
}

bool EditorCompareFileError::is(const Platform::Error& error, Code code)
{
    return error.domain == QLatin1String(domain) && error.code == int(code);
}
