#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

// One recorded user action of a macro: a key typed, a mouse press in a window or a
// command chosen from the menus. A value; steps are played in list order.
//
// Key codes and modifier flags keep the stored form of macro files: `keyCode` is a
// virtual key code (0..65535; MacroKeys maps the keys that matter to Qt keys),
// `flags` the device-independent modifier bits (Shift 0x20000, Control 0x40000,
// Option 0x80000, Command 0x100000). Mouse positions are in the window's
// coordinates with the origin at its bottom-left corner.
struct MacroStep {
    enum class Kind { key, mouse, menu };

    // What the step replays; a step without kind replays as a key step.
    std::optional<Kind> kind;
    quint16 keyCode = 0;
    quint64 flags = 0;
    QString characters;
    QString charactersIgnoringModifiers;
    std::optional<double> mouseX;
    std::optional<double> mouseY;
    std::optional<qint64> clickCount;
    // The menu item's title as displayed when it was recorded.
    std::optional<QString> menuTitle;
    // The command's selector ("menuGoToLine:"); playback prefers it to the title,
    // which changes with the interface language.
    std::optional<QString> actionName;

    // Only the device-independent modifier bits are kept.
    static constexpr quint64 deviceIndependentFlagsMask = 0xFFFF0000;

    static MacroStep keyStep(quint16 keyCode, quint64 flags, QString characters, QString charactersIgnoringModifiers);
    static MacroStep mouseStep(quint64 flags, double x, double y, qint64 clickCount);
    static MacroStep menuStep(std::optional<QString> menuTitle, std::optional<QString> actionName);

    friend bool operator==(const MacroStep&, const MacroStep&) = default;
};

QString rawValue(MacroStep::Kind kind);
std::optional<MacroStep::Kind> macroStepKindFromRawValue(const QString& raw);

// The JSON form of a macro: an array with one object per step. Absent optional
// fields are left out. Reading is strict, since macro files come from outside: the
// top level must be an array of objects; "keyCode" (integer 0..65535), "flags"
// (non-negative integer), "characters" and "charactersIgnoringModifiers" (strings)
// are required in every object; the optional keys may be missing or null but must
// have their type when present, and "kind" must be "key", "mouse" or "menu";
// other keys are ignored. Any fault makes the whole macro unreadable.
namespace MacroJSON {

QByteArray encode(const std::vector<MacroStep>& steps);
// The error names the first fault found, for logs.
std::expected<std::vector<MacroStep>, QString> decode(const QByteArray& data);

} // namespace MacroJSON
