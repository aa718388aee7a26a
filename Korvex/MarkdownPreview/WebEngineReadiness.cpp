#include "WebEngineReadiness.h"

#include <Korvex/Appearance/Localization.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

#include <unistd.h>

#include <mutex>

namespace WebEngineReadiness {

namespace {

const char* const helperName = "QtWebEngineProcess";

bool privilegedUser()
{
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
    if (::getresuid(&real, &effective, &saved) != 0)
        return true;
    return real == 0 || real != effective || real != saved;
}

bool sandboxSwitch()
{
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const QStringList flags =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return flags.contains(QStringLiteral("--no-sandbox"));
}

// The places the engine itself tries, in its order.
bool helperFound()
{
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return QFileInfo::exists(fromEnvironment);
    const QString name = QString::fromLatin1(helperName);
    QStringList candidates{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u'/' + name};
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u'/' + name;
    for (const QString& candidate : std::as_const(candidates)) {
        if (QFileInfo::exists(candidate))
            return true;
    }
    return false;
}

} // namespace

Facts currentFacts()
{
    return {privilegedUser(), sandboxSwitch(), helperFound()};
}

std::optional<QString> refusal(const Facts& facts)
{
    if (!facts.helperFound)
        return QStringLiteral("找不到網頁引擎的輔助程式 QtWebEngineProcess，預覽無法啟動：請安裝 Qt WebEngine，"
                              "或將 QTWEBENGINEPROCESS_PATH 設為它的路徑後重新啟動 Korvex。");
    if (facts.privilegedUser && !facts.sandboxSwitch)
        return QStringLiteral("以 root 身分執行時，網頁引擎必須關閉沙箱才能顯示預覽："
                              "請設定 QTWEBENGINE_DISABLE_SANDBOX=1 後重新啟動 Korvex。");
    return std::nullopt;
}

const std::optional<QString>& refusal()
{
    static std::optional<QString> answer;
    static std::once_flag once;
    std::call_once(once, [] {
        answer = refusal(currentFacts());
        if (answer)
            qWarning("Korvex: %s", qUtf8Printable(Localization::string(*answer)));
    });
    return answer;
}

} // namespace WebEngineReadiness
