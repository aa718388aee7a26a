#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The modal question for a symbol's new name before a rename.
namespace RenamePrompt {

// The field's text trimmed, or none when the user cancelled or left it blank.
// The caller decides what an unchanged name means.
std::optional<QString> ask(const QString& initial, const QString& title, QWidget* parent = nullptr);

// Answers the prompt instead of the user: given the field as shown, returns the
// field's final text and whether "重新命名" was chosen. Reset it after the test.
inline std::function<std::pair<QString, bool>(const QString& field)> answerForTesting;

} // namespace RenamePrompt
