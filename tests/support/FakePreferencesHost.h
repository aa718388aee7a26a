#pragma once

#include <Korvex/Preferences/PreferencesHost.h>

#include <QList>
#include <QObject>

// A preferences host for tests: it counts what the windows ask of the
// application; the windows made on first use go with `owner`.
class FakePreferencesHost final : public PreferencesHost {
public:
    QObject* windowOwner() override { return owner; }
    void languageDidChange() override { ++languageChanges; }
    void applyUndoLimitToOpenDocuments(int limit) override { undoLimitsApplied.append(limit); }
    void exportEditorTheme() override { ++exportRequests; }
    void refillEditorThemeMenu() override { ++menuRefills; }

    QObject* owner = nullptr;
    int languageChanges = 0;
    QList<int> undoLimitsApplied;
    int exportRequests = 0;
    int menuRefills = 0;
};
