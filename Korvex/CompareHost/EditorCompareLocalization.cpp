#include "EditorCompareLocalization.h"

#include <CompareUI/DefaultCompareLocalization.h>
#include <Korvex/Appearance/Localization.h>

QString EditorCompareLocalization::compareString(const QString& key) const
{
    if (Localization::resolvedLanguage() == AppLanguage::traditionalChinese)
        return key;
    return DefaultCompareLocalization::shared()->compareString(key);
}
