#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// Strict readers of a server's JSON answers: a member counts only when it holds
// a value of the asked type (an integer is a number with an integral value), and
// a list of objects is an array all of whose elements are objects. An absent
// answer is an undefined QJsonValue; JSON null is none of the types.
namespace LSPJson {

bool isListOfObjects(const QJsonValue& value);
std::optional<QString> string(const QJsonObject& object, QStringView key);
std::optional<qint64> integer(const QJsonValue& value);
std::optional<qint64> integer(const QJsonObject& object, QStringView key);
std::optional<bool> boolean(const QJsonObject& object, QStringView key);
std::optional<QJsonObject> object(const QJsonObject& object, QStringView key);
// A URI string parsed as a URL; none when it does not parse.
std::optional<QUrl> url(const QString& uri);

} // namespace LSPJson
