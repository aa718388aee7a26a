#include "BlockIndent.h"

#include "AutoIndent.h"

#include <QList>

namespace BlockIndent {

QString shifted(QStringView block, bool outdent, int tabWidth, bool useSoftTabs)
{
    QList<QStringView> lines = block.split(u'\n');
    const bool endsWithLineFeed = lines.size() > 1 && lines.last().isEmpty();
    if (endsWithLineFeed)
        lines.removeLast();

    const QString unit = AutoIndent::indentUnit(tabWidth, useSoftTabs);
    QString result;
    result.reserve(block.size() + lines.size() * unit.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines.at(i);
        if (i > 0)
            result += QLatin1Char('\n');
        if (!outdent) {
            result += unit;
        } else if (line.startsWith(u'\t')) {
            line = line.mid(1);
        } else {
            qsizetype spaces = 0;
            while (spaces < line.size() && spaces < tabWidth && line.at(spaces) == u' ')
                ++spaces;
            line = line.mid(spaces);
        }
        result += line;
    }
    if (endsWithLineFeed)
        result += QLatin1Char('\n');
    return result;
}

} // namespace BlockIndent
