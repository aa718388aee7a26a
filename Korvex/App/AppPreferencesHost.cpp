#include "AppPreferencesHost.h"

#include "AppDelegate.h"

#include <QMenu>

AppPreferencesHost::AppPreferencesHost(AppDelegate& delegate)
    : m_delegate(delegate)
{
}

QObject* AppPreferencesHost::windowOwner()
{
    return &m_delegate;
}

void AppPreferencesHost::languageDidChange()
{
    m_delegate.languageDidChange();
}

void AppPreferencesHost::applyUndoLimitToOpenDocuments(int limit)
{
    m_delegate.applyUndoLimitToOpenDocuments(limit);
}

void AppPreferencesHost::exportEditorTheme()
{
    m_delegate.exportEditorTheme();
}

void AppPreferencesHost::refillEditorThemeMenu()
{
    m_delegate.refillEditorThemeMenu();
}
