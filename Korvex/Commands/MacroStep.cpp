#include "MacroStep.h"

#include <Korvex/Documents/JsonNumber.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

MacroStep MacroStep::keyStep(quint16 keyCode, quint64 flags, QString characters, QString charactersIgnoringModifiers)
{
    MacroStep step;
    step.kind = Kind::key;
    step.keyCode = keyCode;
    step.flags = flags & deviceIndependentFlagsMask;
    step.characters = std::move(characters);
    step.charactersIgnoringModifiers = std::move(charactersIgnoringModifiers);
    return step;
}

MacroStep MacroStep::mouseStep(quint64 flags, double x, double y, qint64 clickCount)
{
    MacroStep step;
    step.kind = Kind::mouse;
    step.flags = flags & deviceIndependentFlagsMask;
    step.mouseX = x;
    step.mouseY = y;
    step.clickCount = clickCount;
    return step;
}

MacroStep MacroStep::menuStep(std::optional<QString> menuTitle, std::optional<QString> actionName)
{
    MacroStep step;
    step.kind = Kind::menu;
    step.menuTitle = std::move(menuTitle);
    step.actionName = std::move(actionName);
    return step;
}

QString rawValue(MacroStep::Kind kind)
{
    switch (kind) {
    case MacroStep::Kind::key:
        return QStringLiteral("key");
    case MacroStep::Kind::mouse:
        return QStringLiteral("mouse");
    case MacroStep::Kind::menu:
        return QStringLiteral("menu");
    }
    return {};
}

std::optional<MacroStep::Kind> macroStepKindFromRawValue(const QString& raw)
{
    for (MacroStep::Kind kind : {MacroStep::Kind::key, MacroStep::Kind::mouse, MacroStep::Kind::menu}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

namespace {

QJsonObject encodeStep(const MacroStep& step)
{
    QJsonObject object;
    if (step.kind)
        object.insert(QStringLiteral("kind"), rawValue(*step.kind));
    object.insert(QStringLiteral("keyCode"), int(step.keyCode));
    object.insert(QStringLiteral("flags"), qint64(step.flags));
    object.insert(QStringLiteral("characters"), step.characters);
    object.insert(QStringLiteral("charactersIgnoringModifiers"), step.charactersIgnoringModifiers);
    if (step.mouseX)
        object.insert(QStringLiteral("mouseX"), *step.mouseX);
    if (step.mouseY)
        object.insert(QStringLiteral("mouseY"), *step.mouseY);
    if (step.clickCount)
        object.insert(QStringLiteral("clickCount"), *step.clickCount);
    if (step.menuTitle)
        object.insert(QStringLiteral("menuTitle"), *step.menuTitle);
    if (step.actionName)
        object.insert(QStringLiteral("actionName"), *step.actionName);
    return object;
}

// A key that is missing or null reads as absent.
bool isAbsent(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

struct StepReader {
    const QJsonObject& object;
    QString fault;

    bool fail(const QString& key, const char* why)
    {
        fault = key + QLatin1String(": ") + QLatin1String(why);
        return false;
    }

    bool requiredInteger(const QString& key, qint64 minimum, qint64 maximum, qint64& out)
    {
        if (isAbsent(object, key))
            return fail(key, "missing");
        const std::optional<qint64> value = jsonInteger(object.value(key));
        if (!value || *value < minimum || *value > maximum)
            return fail(key, "not an integer in range");
        out = *value;
        return true;
    }

    bool requiredString(const QString& key, QString& out)
    {
        if (isAbsent(object, key))
            return fail(key, "missing");
        if (!object.value(key).isString())
            return fail(key, "not a string");
        out = object.value(key).toString();
        return true;
    }

    bool optionalString(const QString& key, std::optional<QString>& out)
    {
        if (isAbsent(object, key))
            return true;
        if (!object.value(key).isString())
            return fail(key, "not a string");
        out = object.value(key).toString();
        return true;
    }

    bool optionalNumber(const QString& key, std::optional<double>& out)
    {
        if (isAbsent(object, key))
            return true;
        const QJsonValue value = object.value(key);
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fail(key, "not a number");
        out = value.toDouble();
        return true;
    }

    bool optionalInteger(const QString& key, std::optional<qint64>& out)
    {
        if (isAbsent(object, key))
            return true;
        const std::optional<qint64> value = jsonInteger(object.value(key));
        if (!value)
            return fail(key, "not an integer");
        out = value;
        return true;
    }

    bool read(MacroStep& step)
    {
        std::optional<QString> kind;
        if (!optionalString(QStringLiteral("kind"), kind))
            return false;
        if (kind) {
            step.kind = macroStepKindFromRawValue(*kind);
            if (!step.kind)
                return fail(QStringLiteral("kind"), "unknown kind");
        }
        qint64 keyCode = 0;
        qint64 flags = 0;
        if (!requiredInteger(QStringLiteral("keyCode"), 0, 65535, keyCode)
            || !requiredInteger(QStringLiteral("flags"), 0, std::numeric_limits<qint64>::max(), flags)
            || !requiredString(QStringLiteral("characters"), step.characters)
            || !requiredString(QStringLiteral("charactersIgnoringModifiers"), step.charactersIgnoringModifiers)
            || !optionalNumber(QStringLiteral("mouseX"), step.mouseX)
            || !optionalNumber(QStringLiteral("mouseY"), step.mouseY)
            || !optionalInteger(QStringLiteral("clickCount"), step.clickCount)
            || !optionalString(QStringLiteral("menuTitle"), step.menuTitle)
            || !optionalString(QStringLiteral("actionName"), step.actionName))
            return false;
        step.keyCode = quint16(keyCode);
        step.flags = quint64(flags);
        return true;
    }
};

} // namespace

QByteArray MacroJSON::encode(const std::vector<MacroStep>& steps)
{
    QJsonArray array;
    for (const MacroStep& step : steps)
        array.append(encodeStep(step));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::expected<std::vector<MacroStep>, QString> MacroJSON::decode(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(parseError.errorString());
    if (!document.isArray())
        return std::unexpected(QStringLiteral("not an array"));
    const QJsonArray array = document.array();
    std::vector<MacroStep> steps;
    steps.reserve(size_t(array.size()));
    for (qsizetype index = 0; index < array.size(); ++index) {
        if (!array.at(index).isObject())
            return std::unexpected(QStringLiteral("step %1: not an object").arg(index));
        const QJsonObject object = array.at(index).toObject();
        StepReader reader{object, {}};
        MacroStep step;
        if (!reader.read(step))
            return std::unexpected(QStringLiteral("step %1: %2").arg(index).arg(reader.fault));
        steps.push_back(std::move(step));
    }
    return steps;
}
