// Pushing a theme's colours into the views of an editor window.
#include "EditorViewController.h"
#include "EditorRootView.h"
#include "EditorSettings.h"
#include "EditorTextView.h"
#include "EditorThemeColors.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>

const EditorTheme& EditorViewController::resolvedEditorTheme()
{
    return ThemeManager::shared().resolvedEditorTheme();
}

void EditorViewController::applyTheme(const EditorTheme& theme)
{
    if (!m_textView)
        return;
    const EditorThemeColors resolved = EditorThemeColors::resolve(theme.colors);
    EditorTextView& view = *m_textView;
    view.setBackgroundColor(resolved.background);
    // The text colour is a drawing colour here, not an attribute over every
    // character, so a text of any length follows the theme.
    view.setTextColor(resolved.text);
    view.setInsertionPointColor(resolved.caret);
    view.setSelectionColor(resolved.selection);
    if (m_view) {
        QPalette palette = m_view->palette();
        palette.setColor(QPalette::Window, resolved.background);
        m_view->setPalette(palette);
    }
    view.setLineNumberColor(resolved.lineNumber);
    view.invisibleColor = resolved.invisibles;
    view.applyInvisibleColors();
    view.bracketColor = resolved.bracketMatch;
    const bool invisibles = EditorSettings::plainBool(QStringLiteral("ShowInvisibles"));
    if (view.showsInvisibles != invisibles) {
        view.showsInvisibles = invisibles;
        view.invalidateInvisibleGlyphs();
    }
    view.autoIndentEnabled = EditorSettings::storedBool(QStringLiteral("AutoIndent"), true);
    const qint64 tabWidth = EditorSettings::integer(QStringLiteral("EditorTabWidth"));
    view.setTabWidth(tabWidth > 0 ? int(tabWidth) : 4);
    view.useSoftTabs = EditorSettings::storedBool(QStringLiteral("SoftTabs"), true);
    view.paintExtraSelectionHighlights();
    view.update();
    updateStatusBar();
    Q_EMIT m_events->themeChanged();
}
