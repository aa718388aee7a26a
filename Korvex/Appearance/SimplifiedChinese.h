#pragma once

#include <QString>

// Traditional to Simplified Chinese for texts no table translates: ICU's
// "Traditional-Simplified" transliteration, then the phrase table that swaps
// Taiwanese interface words for their mainland forms ("档案" → "文件"), longest
// phrase first. Safe from any thread.
QString simplifiedChinese(const QString& text);
