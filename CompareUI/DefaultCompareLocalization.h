#pragma once

#include "CompareLocalizing.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The compare window's built-in English texts, one per interface key. A host
// uses it where the interface is not Traditional Chinese.
class DefaultCompareLocalization final : public CompareLocalizing {
public:
    DefaultCompareLocalization();

    // One instance for the process, made on first use.
    static const std::shared_ptr<DefaultCompareLocalization>& shared();

    // The English text for `key`, or the key itself when the table has none
    // (exact lookup: no trimming, no case folding).
    QString compareString(const QString& key) const override;

    const QHash<QString, QString>& english() const { return m_english; }
    // The keys in table order.
    static const QStringList& keys();

private:
    QHash<QString, QString> m_english;
};
