#include "CompareHost.h"

#include <QtGlobal>

CompareHost::CompareHost(std::shared_ptr<CompareThemeProviding> theme, std::shared_ptr<CompareLocalizing> localization,
                         std::shared_ptr<CompareSyntaxHighlighting> syntax, std::shared_ptr<CompareFileService> files,
                         std::shared_ptr<CompareErrorPresenting> errors,
                         std::shared_ptr<CompareCommandSending> commands)
    : m_theme(std::move(theme))
    , m_localization(std::move(localization))
    , m_syntax(std::move(syntax))
    , m_files(std::move(files))
    , m_errors(std::move(errors))
    , m_commands(std::move(commands))
{
    Q_ASSERT(m_theme && m_localization && m_syntax && m_files && m_errors);
}
