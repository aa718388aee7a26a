#include "CaseMapping.h"

#include <unicode/ustring.h>

namespace {

using Mapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

QString mapped(const QString& text, Mapper map)
{
    if (text.isEmpty())
        return text;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QString result(text.size() + text.size() / 2 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: no Turkish or Lithuanian special rules.
    int32_t length = map(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), source, int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = map(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), source, int32_t(text.size()), "", &status);
    }
    if (U_FAILURE(status))
        return text;
    result.resize(length);
    return result;
}

} // namespace

QString CaseMapping::uppercased(const QString& text)
{
    return mapped(text, u_strToUpper);
}

QString CaseMapping::lowercased(const QString& text)
{
    return mapped(text, u_strToLower);
}
