/*
 * Builds each error from the shared domain, a code and a message whose Chinese text is itself the
 * lookup key.
 */
#include "DocumentError.h"

#include <Platform/Foundation/Bundle.h>

namespace DocumentError {

namespace {

QString bundleText(const QString& key)
{
    return Platform::Bundle::localizedString(key);
}

} // namespace

Platform::Error notText()
{
    // Same code as cannotDecode(), so only the message tells the two apart.
    return {domain, fileReadInapplicableStringEncoding,
            bundleText(QStringLiteral("這個檔案不是純文字檔，無法以文字模式開啟。"))};
}

Platform::Error undecodable()
{
    return {domain, fileReadCorruptFile, bundleText(QStringLiteral("無法開啟這個檔案，因為它的格式不正確。"))};
}

Platform::Error cannotDecode(const TextEncoding& encoding)
{
    // The name goes in after the lookup, because the key has to keep its %@ to match the table.
    return {domain, fileReadInapplicableStringEncoding,
            bundleText(QStringLiteral("無法用 %@ 解讀這個檔案。")).replace(QStringLiteral("%@"), encoding.name)};
}

Platform::Error cannotEncodeLosslessly(const TextEncoding& encoding)
{
    return {domain, fileWriteInapplicableStringEncoding,
            bundleText(QStringLiteral("文字中有 %@ 無法表示的字元，檔案沒有儲存。"))
                .replace(QStringLiteral("%@"), encoding.name)};
}

} // namespace DocumentError
