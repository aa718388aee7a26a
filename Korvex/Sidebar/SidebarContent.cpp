#include "SidebarContent.h"

QString SidebarLine::text() const
{
    if (kind == Kind::spacer)
        return {};
    if (kind != Kind::text)
        return QString(QChar(0xFFFC));
    QString result;
    for (const SidebarRun& run : runs)
        result += run.text;
    return result;
}

QString sidebarPlainText(const SidebarContent& content)
{
    QString text;
    for (const SidebarLine& line : content) {
        text += line.text();
        text += QLatin1Char('\n');
    }
    return text;
}
