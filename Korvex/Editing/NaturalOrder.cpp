#include "NaturalOrder.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <memory>

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(QLocale().name().toUtf8().constData(), &status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    if (!collator)
        return collator;
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Tertiary: case and width only break ties of the levels above.
    ucol_setStrength(collator.get(), UCOL_TERTIARY);
    return collator;
}

QByteArray keyOf(const UCollator* collator, const QString& text)
{
    if (!collator)
        return text.toUtf8();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QByteArray key(qsizetype(text.size()) * 4 + 16, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()),
                                     int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()),
                                 int32_t(key.size()));
    }
    key.resize(std::max<int32_t>(length, 0));
    return key;
}

} // namespace

std::vector<QByteArray> NaturalOrder::sortKeys(const QStringList& texts)
{
    const Collator collator = openCollator();
    std::vector<QByteArray> keys;
    keys.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        keys.push_back(keyOf(collator.get(), text));
    return keys;
}

QByteArray NaturalOrder::sortKey(const QString& text)
{
    return keyOf(openCollator().get(), text);
}
