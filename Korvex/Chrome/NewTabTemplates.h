#pragma once

#include <QList>
#include <QString>

// The file templates of the add button's menu: an empty untitled tab whose
// name carries the language as its extension, which the editor colours by.
struct NewTabTemplate {
    const char* menuTitle;  // Traditional Chinese source text
    const char* extension;
};

namespace NewTabTemplates {

const QList<NewTabTemplate>& all();
// The untitled name of a template's document: "Untitled." (never translated) and the extension.
QString untitledName(const QString& extension);

} // namespace NewTabTemplates
