/*
 * Opens an ICU collator, sets it up for natural order and hands it over in a pointer that closes
 * it.
 */
#include "NaturalCollator.h"

#include <unicode/ucol.h>

void NaturalCollator::Closer::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

NaturalCollator::Pointer NaturalCollator::open(const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    Pointer collator(ucol_open(localeName.toUtf8().constData(), &status));
    if (U_FAILURE(status) || !collator) {
        // ICU functions do nothing when the status passed in already holds a failure, so it is
        // reset before the root collator is tried.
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
