#pragma once

#include "CompareCommandSending.h"
#include "CompareErrorPresenting.h"
#include "CompareFileService.h"
#include "CompareLocalizing.h"
#include "CompareSyntaxHighlighting.h"
#include "CompareThemeProviding.h"

#include <memory>

// The compare window's one way to the rest of the application: five services,
// each behind its own interface, and optionally a sixth that sends the window's
// menu commands, set once and held for the host's life. One object may serve
// several roles (pass it once per role). Main thread only.
class CompareHost final {
public:
    CompareHost(std::shared_ptr<CompareThemeProviding> theme, std::shared_ptr<CompareLocalizing> localization,
                std::shared_ptr<CompareSyntaxHighlighting> syntax, std::shared_ptr<CompareFileService> files,
                std::shared_ptr<CompareErrorPresenting> errors,
                std::shared_ptr<CompareCommandSending> commands = nullptr);
    CompareHost(const CompareHost&) = delete;
    CompareHost& operator=(const CompareHost&) = delete;

    CompareThemeProviding& theme() const { return *m_theme; }
    CompareLocalizing& localization() const { return *m_localization; }
    // For views that keep their own localizer.
    const std::shared_ptr<CompareLocalizing>& sharedLocalization() const { return m_localization; }
    CompareSyntaxHighlighting& syntax() const { return *m_syntax; }
    CompareFileService& files() const { return *m_files; }
    CompareErrorPresenting& errors() const { return *m_errors; }
    // Null when the menu items run their commands themselves.
    CompareCommandSending* commands() const { return m_commands.get(); }

    // Every visible text of the compare window passes through here.
    QString string(const QString& key) const { return m_localization->compareString(key); }

private:
    std::shared_ptr<CompareThemeProviding> m_theme;
    std::shared_ptr<CompareLocalizing> m_localization;
    std::shared_ptr<CompareSyntaxHighlighting> m_syntax;
    std::shared_ptr<CompareFileService> m_files;
    std::shared_ptr<CompareErrorPresenting> m_errors;
    std::shared_ptr<CompareCommandSending> m_commands;
};
