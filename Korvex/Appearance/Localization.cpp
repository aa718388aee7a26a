#include "Localization.h"

QString Localization::string(const QString& source)
{
    return source;
}
