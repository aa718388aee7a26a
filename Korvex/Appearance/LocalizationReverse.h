#pragma once

#include <QHash>
#include <QString>

#include <optional>

// From a text shown in some interface language back to its Traditional Chinese
// source, so that texts already on screen can be translated again after the
// language changed. Built once from the shipped tables (English, Spanish,
// Japanese, Korean, Simplified Chinese, in that order for each source, sources in
// the English table's order): a translation equal to its source gets no row, and
// a text two sources share maps to the earlier source. Safe from any thread.
class LocalizationReverse {
public:
    static QHash<QString, QString> byValue();
    static std::optional<QString> source(const QString& shownText);
};
