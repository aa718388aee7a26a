/*
 * Copies a file value with new text and size, sharing its handle.
 */
#include "CompareFile.h"

CompareFile CompareFile::updating(QString newText, qint64 newByteSize) const
{
    CompareFile copy = *this;
    copy.text = std::move(newText);
    copy.byteSize = newByteSize;
    return copy;
}
