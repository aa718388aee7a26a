#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The system's guess at the charset of bytes, from the first 64 KiB: UTF-16 when
// NUL bytes say so, then uchardet's answer, then the names ICU's detector is at
// least moderately sure of; when all of those are single-byte tables, a
// double-byte East Asian charset whose everyday characters hold nearly all the
// non-ASCII bytes comes first (a few words of Chinese, Japanese or Korean in an
// ASCII file). Most likely first; the caller accepts a name only when the bytes
// decode strictly in it. Stateless, callable from any thread.
QList<QByteArray> likelyCharsets(QByteArrayView data);
