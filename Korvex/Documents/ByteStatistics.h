#pragma once

#include <QByteArrayView>

// What the text checks need to know about bytes, gathered in one vectorised pass:
// how many are control bytes (0x01-0x08 and 0x0E-0x1F; tab, LF, VT, FF, CR and
// DEL are not), and whether any is NUL, ESC or CR. Feed a file in pieces with add().
struct ByteStatistics {
    qint64 byteCount = 0;
    qint64 controlBytes = 0;
    bool hasNul = false;
    bool hasEscape = false;
    bool hasCarriageReturn = false;

    void add(QByteArrayView bytes);
    void add(const ByteStatistics& other);

    // Bytes without NUL are text when fewer than a tenth of them are control bytes.
    bool fewEnoughControlBytes() const { return byteCount == 0 || double(controlBytes) / double(byteCount) < 0.1; }

    static ByteStatistics of(QByteArrayView bytes)
    {
        ByteStatistics statistics;
        statistics.add(bytes);
        return statistics;
    }
};
