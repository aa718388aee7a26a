#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

// A JSON value written in the test as text; "undefined" stands for no answer.
inline QJsonValue json(const char* text)
{
    if (QByteArrayView(text) == "undefined")
        return QJsonValue(QJsonValue::Undefined);
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

inline QString range(int startLine, int startCharacter, int endLine, int endCharacter)
{
    return QStringLiteral(R"({"start":{"line":%1,"character":%2},"end":{"line":%3,"character":%4}})")
        .arg(startLine).arg(startCharacter).arg(endLine).arg(endCharacter);
}
