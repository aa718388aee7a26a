#include "ComparePairs.h"

#include <QRandomGenerator>
#include <QStringList>

namespace {

// Non-ASCII text where source files carry it: comments and string literals
// (two-byte Latin and Greek, three-byte CJK, a four-byte emoji in UTF-8).
QString commentText(bool nonASCII, int block)
{
    return nonASCII ? QStringLiteral("// Étape %1 du pipeline: 計算第 %1 步, Schritt über Ω ✓ 🚀").arg(block)
                    : QStringLiteral("// Computes step %1 of the pipeline.").arg(block);
}

QStringList sourceLines(int lineCount, QRandomGenerator& random, bool nonASCII)
{
    QStringList lines;
    lines.reserve(lineCount + 16);
    for (int block = 0; lines.size() < lineCount; ++block) {
        const int kind = random.bounded(4);
        lines << commentText(nonASCII, block)
              << QStringLiteral("static int step%1(const Context& context, int value)").arg(block)
              << QStringLiteral("{");
        if (kind == 0) {
            lines << QStringLiteral("    if (value < 0)") << QStringLiteral("        return -1;") << QString();
        }
        const int body = 2 + random.bounded(6);
        for (int i = 0; i < body; ++i) {
            lines << QStringLiteral("    value = context.apply(value, %1, \"%2%3\");")
                         .arg(random.bounded(1000))
                         .arg(nonASCII ? QStringLiteral("名前-ñ-") : QString())
                         .arg(QString::number(random.generate(), 36));
        }
        if (kind == 1)
            lines << QString() << QStringLiteral("    return value;");
        else
            lines << QStringLiteral("    return value + %1;").arg(block);
        lines << QStringLiteral("}") << QString();
    }
    return lines.mid(0, lineCount);
}

} // namespace

ComparePair makeComparePair(const QString& name, int lineCount, quint32 randomStart, bool nonASCII)
{
    QRandomGenerator random(randomStart);
    const QStringList left = sourceLines(lineCount, random, nonASCII);
    QStringList right;
    right.reserve(left.size() + left.size() / 50);
    int nextEdit = 20 + random.bounded(120);
    for (int i = 0; i < left.size(); ++i) {
        if (i != nextEdit) {
            right.append(left[i]);
            continue;
        }
        nextEdit += 20 + random.bounded(160);
        switch (random.bounded(4)) {
        case 0: break;  // removed
        case 1: right << left[i] << QStringLiteral("    log(\"added %1\");").arg(i); break;
        default: right.append(left[i] + (nonASCII ? QStringLiteral(" // geändert, 已改") : QStringLiteral(" // changed"))); break;
        }
    }
    return ComparePair{name, left.join(u'\n') + u'\n', right.join(u'\n') + u'\n'};
}

std::vector<ComparePair> standardComparePairs()
{
    return {makeComparePair(QStringLiteral("lines-2000"), 2000, 2000),
            makeComparePair(QStringLiteral("lines-20000"), 20000, 20000),
            makeComparePair(QStringLiteral("lines-200000"), 200000, 200000)};
}

ComparePair utf8ComparePair()
{
    return makeComparePair(QStringLiteral("utf8-lines-200000"), 200000, 200000, true);
}
