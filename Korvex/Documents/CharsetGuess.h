#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The system's guess at the charset of bytes, from the first 64 KiB: UTF-32 when
// every four bytes hold one character of one byte order, UTF-16 when NUL bytes
// say so, then uchardet's answer, then the names ICU's detector is at
// least moderately sure of; when all of those are single-byte tables, a
// double-byte East Asian charset whose everyday characters hold nearly all the
// non-ASCII bytes comes first (a few words of Chinese, Japanese or Korean in an
// ASCII file). Most likely first; the caller accepts a name only when the bytes
// decode strictly in it. Stateless, callable from any thread.
QList<QByteArray> likelyCharsets(QByteArrayView data);

// "UTF-32LE" or "UTF-32BE" when the whole four-byte units of `sample` read as text
// in that order without a mark: every unit a Unicode scalar value, at least half
// of them in the Basic Multilingual Plane (two zero bytes; three for ASCII) and
// few of them control characters. UTF-16 text cannot pass: its every other
// character would have to be NUL. None otherwise.
std::optional<QByteArray> unmarkedUtf32(QByteArrayView sample);
