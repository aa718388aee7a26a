#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/FinderServiceProvider.h>
#include <Korvex/App/LaunchMode.h>
#include <Korvex/App/MainMenu.h>
#include <Korvex/MarkdownPreview/WebEngineRendering.h>
#include <Korvex/Verification/MemoryAuditRunner.h>
#include <Korvex/Verification/SelfTestRunner.h>
#include <Korvex/Verification/UIAuditRunner.h>

#include <Platform/Foundation/SingleInstance.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/MemoryArenas.h>
#include <Platform/UI/Alert.h>

#include <Korvex/Appearance/ThemeManager.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// Reading "ThemeMode" and the editor themes into the shared theme state.
void loadThemeState()
{
    ThemeManager::shared().load();
}

[[noreturn]] void exitWithVerdict(bool passed)
{
    std::exit(passed ? EXIT_SUCCESS : EXIT_FAILURE);
}

// The recovery test drives the built program, which has no one to answer its
// questions: "first", "second" (the first where there is only one) or "cancel"
// answers each alert, after keeping it open for
// KORVEX_ALERT_DELAY_FOR_TESTING seconds the way a user who has not decided yet
// does (timers keep firing meanwhile). Each alert is logged.
void answerAlertsFromEnvironmentForTesting()
{
    const QString answer = qEnvironmentVariable("KORVEX_ALERT_ANSWER_FOR_TESTING");
    if (answer.isEmpty())
        return;
    const int delay = qEnvironmentVariableIntValue("KORVEX_ALERT_DELAY_FOR_TESTING");
    Platform::Alert::answerHookForTesting = [answer, delay](const Platform::Alert& alert) {
        qWarning("Korvex alert: %s", qUtf8Printable(alert.messageText));
        if (delay > 0) {
            QEventLoop open;
            QTimer::singleShot(delay * 1000, &open, &QEventLoop::quit);
            open.exec();
        }
        if (answer == u"cancel" && alert.cancelButtonIndex() >= 0)
            return Platform::Alert::firstButtonReturn + alert.cancelButtonIndex();
        if (answer == u"second" && alert.buttonTitles().size() >= 2)
            return int(Platform::Alert::secondButtonReturn);
        return int(Platform::Alert::firstButtonReturn);
    };
}

int runEventLoop(QApplication& application, AppDelegate& delegate)
{
    const QStringList arguments = QCoreApplication::arguments();

    // A later launch hands its files to the running instance and ends.
    Platform::SingleInstance instance;
    if (Platform::SingleInstance::shouldForward(arguments.mid(1)) && instance.forwardToRunningInstance(arguments))
        return EXIT_SUCCESS;
    if (!instance.listen())
        qWarning("Korvex: could not listen for later launches; they will start their own instance");
    instance.onArguments = [&delegate](const QStringList& forwarded) { delegate.handleForwardedArguments(forwarded); };

    // The quit path ends the loop itself, without closing the windows: they stay
    // in the session just written.
    delegate.setEndEventLoop([] { QCoreApplication::exit(EXIT_SUCCESS); });
    delegate.installQuitSources();
    answerAlertsFromEnvironmentForTesting();
    delegate.applicationWillFinishLaunching();
    delegate.finishLaunching(arguments);
    // The recovery test drives the built program: it types, then kills it.
    if (const QString typed = qEnvironmentVariable("KORVEX_TYPE_FOR_TESTING"); !typed.isEmpty())
        Platform::Dispatch::mainAsyncAfter(0.5, [&delegate, typed] { delegate.typeIntoWindowsForTesting(typed); });
    if (const QString query = qEnvironmentVariable("KORVEX_FIND_FOR_TESTING"); !query.isEmpty())
        Platform::Dispatch::mainAsyncAfter(0.5, [&delegate, query] { delegate.findInWindowsForTesting(query); });
    application.exec();
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char* argv[])
{
    Platform::limitMemoryArenas();
    // Every preview pane shares one GL context; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Help and version answer before a display is needed or a running instance is asked.
    if (const LaunchMode early = LaunchMode::fromArguments(LaunchMode::argumentsOf(argc, argv)); early.answersOnStandardOutput()) {
        const QString text = early.kind == LaunchMode::Kind::help ? LaunchMode::helpText() : LaunchMode::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return EXIT_SUCCESS;
    }
    // The runners need no screen: without a display they draw offscreen instead
    // of aborting at start.
    if (LaunchMode::fromArguments(LaunchMode::argumentsOf(argc, argv)).isRunner() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Before any preview pane starts the web engine, which reads its flags once.
    WebEngineRendering::chooseForThisProcess();
    // The themes install their palettes; Fusion is the style that draws every
    // widget from the palette, whatever the desktop's own style is.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setOrganizationName(QStringLiteral("Korvex"));
    QApplication::setApplicationName(QStringLiteral("Korvex"));

    // Linux has no activation policy: every Qt application has windows and menus.
    FinderServiceProvider serviceProvider;
    loadThemeState();

    AppDelegate delegate;
    delegate.becomeApplicationDelegate();

    MainMenu::install(makeMainMenu(&delegate));
    MainMenu::localize(MainMenu::installed());

    const LaunchMode mode = LaunchMode::fromArguments(QCoreApplication::arguments());
    switch (mode.kind) {
    case LaunchMode::Kind::memoryAudit:
        exitWithVerdict(MemoryAuditRunner::run(delegate));
    case LaunchMode::Kind::uiAudit:
        exitWithVerdict(UIAuditRunner::run(QUrl::fromLocalFile(QFileInfo(mode.outputFolder).absoluteFilePath())));
    case LaunchMode::Kind::selfTest:
        exitWithVerdict(SelfTestRunner::run());
    case LaunchMode::Kind::help:
    case LaunchMode::Kind::version:
    case LaunchMode::Kind::run:
        break;
    }
    return runEventLoop(application, delegate);
}
