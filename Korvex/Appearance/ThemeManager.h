#pragma once

#include "EditorTheme.h"
#include "ThemeMode.h"
#include "UITheme.h"

#include <QColor>
#include <QList>
#include <QObject>

#include <optional>

namespace Platform {
class NotificationCenter;
class UserDefaults;
} // namespace Platform

// The one process-wide theme state: the appearance mode and editor theme the user
// chose, the custom editor themes, and the resolved chrome and editor themes that
// every drawing part reads each time it paints. Every change goes through the
// operations below, is stored in the settings and is announced with
// "ThemeDidChange" (AppearanceNotifications::themeDidChange).
//
// Two persistent forms: following the system (no "EditorTheme" setting; the
// default pair follows the platform palette, also when it changes while the
// program runs) and a chosen theme ("EditorTheme" holds it, the mode is light or
// dark after its isDark, and the application palette is pinned to that darkness).
//
// Settings: "ThemeMode" (raw string), "EditorTheme" (data: one theme's JSON),
// "CustomEditorThemes" (data: JSON array). Main thread only.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    // Made on first use with the standard settings and the default notification
    // centre; lives for the whole run. Touch it after the application object exists,
    // or the platform palette is not watched.
    static ThemeManager& shared();

    // Loads the settings and starts watching the platform palette.
    ThemeManager(Platform::UserDefaults& defaults, Platform::NotificationCenter& center,
                 QObject* parent = nullptr);
    ~ThemeManager() override;

    ThemeMode appMode() const { return m_appMode; }
    // Counts only while the "EditorTheme" setting exists.
    const EditorTheme& editorTheme() const { return m_editorTheme; }
    // Whether an "EditorTheme" setting exists (a theme is chosen, not the system's).
    bool hasChosenEditorTheme() const;
    const UITheme& resolvedUITheme() const { return m_resolvedUITheme; }
    const EditorTheme& resolvedEditorTheme() const { return m_resolvedEditorTheme; }
    const QList<EditorTheme>& customEditorThemes() const { return m_customEditorThemes; }

    // Reads the three settings and resolves. A "ThemeMode" that is no raw value and
    // an undecodable theme or list are ignored; a stored theme sets the mode after
    // its isDark and writes that mode back.
    void load();
    // Chooses an editor theme: stores it, sets and stores the mode after isDark,
    // pins the application's appearance, posts "ThemeDidChange".
    void setEditorTheme(const EditorTheme& theme);
    // Back to following the system: removes "EditorTheme", mode "system".
    void useSystemEditorTheme();
    // Sets the mode alone (the built-in runners).
    void setAppMode(ThemeMode mode);
    // Replaces every custom theme of the same name (exact text) and appends the
    // theme at the end; posts "ThemeDidChange" even when the store fails.
    void saveCustomTheme(const EditorTheme& theme);

    // The colour under key in the resolved theme; black when the key is missing or
    // its text is no colour. Never fails.
    QColor uiColor(const QString& key) const;
    QColor editorColor(const QString& key) const;

    // The appearance this manager pinned on the application: light, dark, or none
    // while the platform's own palette is in force.
    std::optional<ThemeMode> applicationAppearance() const { return m_applicationAppearance; }

Q_SIGNALS:
    // The two published properties, emitted whenever the manager assigns them. Change
    // notification for the program is "ThemeDidChange"; nothing subscribes to these.
    void appModeChanged();
    void editorThemeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolveThemes();
    void applyApplicationAppearance(std::optional<ThemeMode> wanted);
    bool systemIsDark() const;
    void storeMode();
    void assignMode(ThemeMode mode);
    void assignEditorTheme(const EditorTheme& theme);
    void postThemeDidChange();

    Platform::UserDefaults& m_defaults;
    Platform::NotificationCenter& m_center;

    ThemeMode m_appMode = ThemeMode::system;
    EditorTheme m_editorTheme;
    UITheme m_resolvedUITheme;
    EditorTheme m_resolvedEditorTheme;
    QList<EditorTheme> m_customEditorThemes;
    std::optional<ThemeMode> m_applicationAppearance;
    bool m_isResolvingThemes = false;
    bool m_isApplyingPalette = false;
};
