#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The system's guess at the charset of bytes: ICU's charset detector run over the
// first 64 KiB. Gives the charset names it is at least moderately sure of, most
// likely first; the caller accepts a name only when the bytes decode strictly in
// it. Stateless, callable from any thread.
QList<QByteArray> likelyCharsets(QByteArrayView data);
