/*
 * Keeps the chosen mode and editor theme, derives from them the themes used for drawing, and pins
 * or releases the application palette. A change of mode or editor theme runs in a fixed order:
 * assign the member, write the setting, resolve, then post the notification, so listeners find the
 * new state in place. Resolving asks the settings store whether a theme was chosen, which is why
 * the store has to be written first. Palette changes from the platform come in through the event
 * filter and join the same path at the resolve step.
 */
#include "ThemeManager.h"

#include "AppearanceNotifications.h"
#include "AppearancePalette.h"
#include "HexColor.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace {

const QString kThemeModeKey = QStringLiteral("ThemeMode");
const QString kEditorThemeKey = QStringLiteral("EditorTheme");
const QString kCustomThemesKey = QStringLiteral("CustomEditorThemes");

// Black is reached in two ways: a missing key supplies "#000000" as its text, and a text that does
// not parse falls back in the next step.
QColor colorOf(const QMap<QString, QString>& colors, const QString& key)
{
    const auto parsed = colorFromHex(colors.value(key, QStringLiteral("#000000")));
    return parsed.value_or(QColor(Qt::black));
}

// Null when there is no application object or when it is a plain QCoreApplication; callers then
// leave the palette alone.
QGuiApplication* guiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

ThemeManager& ThemeManager::shared()
{
    // Allocated and not deleted, so the destructor does not run at exit, when the application
    // object may already be gone.
    static ThemeManager* const instance =
        new ThemeManager(Platform::UserDefaults::standard(), Platform::NotificationCenter::defaultCenter());
    return *instance;
}

ThemeManager::ThemeManager(Platform::UserDefaults& defaults, Platform::NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
    , m_editorTheme(EditorTheme::defaultLight())
    , m_resolvedUITheme(UITheme::light())
    , m_resolvedEditorTheme(EditorTheme::defaultLight())
{
    load();
    // Qt 6.4 has no colour-scheme signal: a change of the platform palette is the
    // change of the system appearance. The filter dies with the manager.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ThemeManager::~ThemeManager()
{
    // Leave no palette of ours behind a manager that no longer answers for it.
    applyApplicationAppearance(std::nullopt);
}

void ThemeManager::load()
{
    if (const auto raw = m_defaults.string(kThemeModeKey)) {
        if (const auto mode = ThemeModes::fromRawValue(*raw))
            assignMode(*mode);
    }
    // Comes after the mode because a stored theme overrides it: with "ThemeMode" light and a dark
    // theme stored, the mode ends up dark and is written back that way.
    if (const auto data = m_defaults.data(kEditorThemeKey)) {
        if (auto theme = EditorTheme::decode(*data)) {
            assignEditorTheme(*theme);
            assignMode(theme->isDark ? ThemeMode::dark : ThemeMode::light);
            storeMode();
        }
    }
    if (const auto data = m_defaults.data(kCustomThemesKey)) {
        if (auto themes = EditorTheme::decodeList(*data))
            m_customEditorThemes = std::move(*themes);
    }
    resolveThemes();
}

bool ThemeManager::hasChosenEditorTheme() const
{
    // Asks the store each time instead of keeping a flag, so the presence of the setting alone
    // decides.
    return !m_defaults.object(kEditorThemeKey).isUndefined();
}

void ThemeManager::setEditorTheme(const EditorTheme& theme)
{
    assignEditorTheme(theme);
    m_defaults.setData(kEditorThemeKey, theme.encoded());
    assignMode(theme.isDark ? ThemeMode::dark : ThemeMode::light);
    storeMode();
    resolveThemes();
    postThemeDidChange();
}

void ThemeManager::useSystemEditorTheme()
{
    // Removed before resolveThemes(), which would otherwise still find a chosen theme and keep
    // using it. m_editorTheme itself keeps its old value.
    m_defaults.removeObject(kEditorThemeKey);
    assignMode(ThemeMode::system);
    storeMode();
    resolveThemes();
    postThemeDidChange();
}

void ThemeManager::setAppMode(ThemeMode mode)
{
    // The "EditorTheme" setting is left as it is, so a chosen editor theme stays resolved while
    // the chrome follows the new mode.
    assignMode(mode);
    storeMode();
    resolveThemes();
    postThemeDidChange();
}

void ThemeManager::saveCustomTheme(const EditorTheme& theme)
{
    // Removing before appending keeps names unique and moves a theme saved again to the end of the
    // list.
    m_customEditorThemes.removeIf([&](const EditorTheme& existing) { return existing.name == theme.name; });
    m_customEditorThemes.append(theme);
    m_defaults.setData(kCustomThemesKey, EditorTheme::encodeList(m_customEditorThemes));
    postThemeDidChange();
}

QColor ThemeManager::uiColor(const QString& key) const
{
    return colorOf(m_resolvedUITheme.colors, key);
}

QColor ThemeManager::editorColor(const QString& key) const
{
    return colorOf(m_resolvedEditorTheme.colors, key);
}

void ThemeManager::resolveThemes()
{
    // Stops a nested call from resolving again while an outer one is still at work.
    if (m_isResolvingThemes)
        return;
    m_isResolvingThemes = true;

    // The palette is settled first so that, following the system, the platform's
    // own palette (not one pinned earlier) decides dark or light.
    std::optional<ThemeMode> wanted;
    if (m_appMode != ThemeMode::system)
        wanted = m_appMode;
    applyApplicationAppearance(wanted);

    bool dark = false;
    switch (m_appMode) {
    case ThemeMode::light:
        dark = false;
        break;
    case ThemeMode::dark:
        dark = true;
        break;
    case ThemeMode::system:
        dark = systemIsDark();
        break;
    }
    m_resolvedUITheme = dark ? UITheme::dark() : UITheme::light();
    // An "EditorTheme" setting that does not decode still counts as a choice.
    if (hasChosenEditorTheme())
        m_resolvedEditorTheme = m_editorTheme;
    else
        m_resolvedEditorTheme = dark ? EditorTheme::defaultDark() : EditorTheme::defaultLight();

    m_isResolvingThemes = false;
}

void ThemeManager::applyApplicationAppearance(std::optional<ThemeMode> wanted)
{
    // Also covers none against none: a manager that pinned nothing does not touch the palette, not
    // even from its destructor.
    if (wanted == m_applicationAppearance)
        return;
    m_applicationAppearance = wanted;
    QGuiApplication* application = guiApplication();
    if (!application)
        return;
    // Lets eventFilter() tell a palette change made here from one made by the platform; without
    // it, releasing the palette in system mode would queue another resolve and notification.
    m_isApplyingPalette = true;
    // An empty palette hands the application back to the platform's palette.
    QGuiApplication::setPalette(wanted ? fusionPalette(*wanted == ThemeMode::dark) : QPalette());
    m_isApplyingPalette = false;
}

// Meaningful only while no palette is pinned, as it reads the application's current one. Without a
// GUI application the answer is light.
bool ThemeManager::systemIsDark() const
{
    if (!guiApplication())
        return false;
    return paletteIsDark(QGuiApplication::palette());
}

void ThemeManager::assignMode(ThemeMode mode)
{
    m_appMode = mode;
    Q_EMIT appModeChanged();
}

void ThemeManager::assignEditorTheme(const EditorTheme& theme)
{
    m_editorTheme = theme;
    Q_EMIT editorThemeChanged();
}

// Writes m_appMode, so assignMode() has to come first.
void ThemeManager::storeMode()
{
    m_defaults.setString(kThemeModeKey, ThemeModes::rawValue(m_appMode));
}

void ThemeManager::postThemeDidChange()
{
    m_center.post(AppearanceNotifications::themeDidChange);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()
        && !m_isApplyingPalette && m_appMode == ThemeMode::system) {
        QPointer<ThemeManager> self(this);
        // The work waits for a later turn of the main queue. By then the manager may have been
        // destroyed, which the QPointer detects, or the user may have left system mode, so both
        // are checked again.
        Platform::Dispatch::mainAsync([self] {
            if (!self || self->m_appMode != ThemeMode::system)
                return;
            self->resolveThemes();
            self->postThemeDidChange();
        });
    }
    // The event is only observed and goes on to the application through the base class.
    return QObject::eventFilter(watched, event);
}
