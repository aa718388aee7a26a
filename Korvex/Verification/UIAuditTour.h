#pragma once

#include <Korvex/Appearance/ThemeMode.h>

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class AppDelegate;
class CompareWindowController;
class DocumentWindow;
class EditorViewController;
class GrammarStatusPanelController;
class QWidget;

// One run of the user-interface audit's tour over the application's screens; the
// stores and settings around it are the runner's (UIAuditRunner::run). Every
// stop saves its screenshots into the output folder and appends its layout facts
// to the report; run() ends with finish(), which closes what the tour opened and
// writes "report.txt".
class UIAuditTour {
public:
    UIAuditTour(AppDelegate& delegate, QString outputFolder);
    ~UIAuditTour();
    UIAuditTour(const UIAuditTour&) = delete;
    UIAuditTour& operator=(const UIAuditTour&) = delete;

    // False when the main, tab or dark window could not be created, or when a
    // screen that names a preview shows a blank one.
    bool run();

private:
    DocumentWindow* newWindow(const QSize& contentSize);
    // A 1200 by 800 window the tour cannot go on without; none after the report
    // ended with `failure` and finish() ran.
    DocumentWindow* requiredWindow(const QString& step, const QString& failure);
    void finish();

    void markdownModes(EditorViewController& main);
    bool tabsAndSidebar();
    void toolbarCustomization(EditorViewController& editor);
    void preferences();
    void grammarPanel(QWidget* nextTo);
    bool darkWindow();
    void compareWindow();
    void sidebarEmptyState();

    // Checks that the preview area of the saved screenshot `name` shows the page
    // (`preview` inside `screen`, the view the picture was taken of) and
    // reports it; skipped, with the reason, where the web engine cannot start.
    void expectPreviewShown(const QString& name, const QWidget* screen, const QWidget* preview);
    // Captures into the output folder.
    void capture(QWidget* view, const QString& name) const;
    void capturePDF(QWidget* view, const QString& name) const;
    QString workspaceFile(const QString& name) const;

    AppDelegate& m_delegate;
    QString m_out;
    QString m_workspace;
    ThemeMode m_savedMode;
    QStringList m_report;
    // What finish() closes, in the order of opening.
    QList<std::function<void()>> m_closers;
    QList<QUrl> m_fixtures;  // their bookmarks are forgotten at the end
    QPointer<GrammarStatusPanelController> m_grammarPanel;
    std::unique_ptr<CompareWindowController> m_compare;
    bool m_blankPreview = false;
};
