#pragma once

#include <CompareUI/CompareLocalizing.h>

// The compare window speaks Traditional Chinese (its keys) when that is the
// interface language and English otherwise.
class EditorCompareLocalization final : public CompareLocalizing {
public:
    QString compareString(const QString& key) const override;
};
