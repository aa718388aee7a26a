/*
 * Keeps the fixed list of templates, built on the first call to all(), and forms names such as
 * "Untitled.swift" from the extension "swift".
 */
#include "NewTabTemplates.h"

namespace NewTabTemplates {

const QList<NewTabTemplate>& all()
{
    static const QList<NewTabTemplate> templates{
        {"Swift 檔案", "swift"},
        {"Python 檔案", "python"},
        {"JavaScript 檔案", "javascript"},
        {"Markdown 檔案", "markdown"},
        {"JSON 檔案", "json"},
    };
    return templates;
}

QString untitledName(const QString& extension) { return QStringLiteral("Untitled.") + extension; }

} // namespace NewTabTemplates
