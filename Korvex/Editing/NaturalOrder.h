#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// The order people expect of names and file lists, in the current locale: case-
// and width-insensitive first, runs of digits by their value ("file2" before
// "file10"), and only then a fixed order between texts that differ in case or
// width, so that two texts compare equal only when they are canonically the same.
// Any thread.
namespace NaturalOrder {

// The indices of `texts` in their order, first to last; texts the order finds
// equal keep their order, also descending (which is therefore not the reverse
// of ascending). Many texts are ordered on several threads, and a list of ASCII
// texts alone without the collator's keys, in the same order.
std::vector<qsizetype> stableOrder(std::span<const QStringView> texts, bool descending = false);

// One key per text; comparing two keys bytewise orders their texts.
std::vector<QByteArray> sortKeys(const QStringList& texts);
// The key of one text (a batch is cheaper through sortKeys).
QByteArray sortKey(const QString& text);

} // namespace NaturalOrder
