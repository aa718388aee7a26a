/*
 * Checks the text formatFileSize gives for byte counts in the C locale, from zero up to the
 * largest signed 64-bit value.
 */
#include <Platform/Foundation/ByteCountFormatter.h>

#include <gtest/gtest.h>

TEST(ByteCountFormatter, DecimalUnits)
{
    const QLocale c(QLocale::C);
    // Units step by 1000, after rounding: 999'499 stays 999 KB, but 999'500 becomes 1 MB.
    const std::pair<quint64, const char*> cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {12'400, "12 KB"},
        {999'499, "999 KB"}, {999'500, "1 MB"}, {1'500'000, "1.5 MB"}, {2'000'000, "2 MB"},
        {2'345'000'000, "2.35 GB"}, {9'223'372'036'854'775'807ull, "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Platform::formatFileSize(bytes, c), QString::fromUtf8(text)) << bytes;
}
