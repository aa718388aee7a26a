#pragma once

#include <Korvex/Preferences/PreferencesHost.h>

class AppDelegate;

// The application's side of the preferences and theme windows: the delegate owns
// them and carries out what a changed setting asks of the open windows and menus.
// Lives as long as its delegate. Main thread only.
class AppPreferencesHost final : public PreferencesHost {
public:
    explicit AppPreferencesHost(AppDelegate& delegate);

    QObject* windowOwner() override;
    void languageDidChange() override;
    void applyUndoLimitToOpenDocuments(int limit) override;
    void exportEditorTheme() override;
    void refillEditorThemeMenu() override;

private:
    AppDelegate& m_delegate;
};
