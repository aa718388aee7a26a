#pragma once

// The two file commands of the theme menu, with their panels and alerts. Both
// change the theme state only through the theme manager. Main thread only.
namespace ThemeFileCommands {

// Asks where to save the theme in force (also a default theme while following the
// system) and writes it there; a failed write is reported in an alert and leaves
// any existing file as it was. Cancelling does nothing.
void exportThemeInForce();

// Asks for one theme file, saves its theme as a custom theme and chooses it. A file
// that cannot be read or is no complete theme is reported in an alert naming it and
// changes nothing. A custom theme of the same name is replaced only when the user
// agrees. True when a theme was imported.
bool importTheme();

} // namespace ThemeFileCommands
