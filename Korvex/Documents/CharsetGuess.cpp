#include "CharsetGuess.h"

#include <unicode/ucsdet.h>

#include <memory>

namespace {

// Below this the detector is mostly telling which single-byte table has the fewest
// surprises; strict decoding cannot reject a wrong single-byte guess (windows-1252
// takes nearly every byte), so such guesses are not taken at all.
constexpr int confidenceFloor = 50;
constexpr qsizetype sampleLimit = qsizetype(64) * 1024;

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

} // namespace

QList<QByteArray> likelyCharsets(QByteArrayView data)
{
    QList<QByteArray> names;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return names;
    const auto sample = data.first(std::min(data.size(), sampleLimit));
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return names;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus) || confidence < confidenceFloor)
            break;  // matches come most confident first
        names.append(QByteArray(name));
    }
    return names;
}
