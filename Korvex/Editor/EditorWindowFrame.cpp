#include "EditorWindowFrame.h"

#include "EditorChrome.h"
#include "EditorEvents.h"
#include "EditorLayoutMetrics.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "EditorWindowSession.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

EditorWindowFrame::EditorWindowFrame(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    EditorChrome& chrome = editor.chrome();
    chrome.setWindowBars(this, [&editor] {
        const EditorTabStrip* strip = editor.tabBarController();
        return !strip || strip->isViewShown() ? EditorLayoutMetrics::flatToolbarHeight + EditorLayoutMetrics::tabStripHeight
                                              : EditorLayoutMetrics::flatToolbarHeight;
    });
    connect(&chrome, &EditorChrome::viewShown, this, &EditorWindowFrame::appear);
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::titleChanged, this, &EditorWindowFrame::writeTitle);
    connect(events, &EditorEvents::windowActivated, this, &EditorWindowFrame::focusTextIfNeeded);
    connect(events, &EditorEvents::focusRequested, this, &EditorWindowFrame::focusTextIfNeeded);
}

QWidget* EditorWindowFrame::window() const
{
    return m_editor.isViewLoaded() ? m_editor.view()->window() : nullptr;
}

namespace {

// The editor's text runs left to right whatever the interface language.
void keepLeftToRight(QWidget& top)
{
    top.setLayoutDirection(Qt::LeftToRight);
    Localization::enforceEditorLTR(&top);
}

} // namespace

bool EditorWindowFrame::takesTypedText(const QWidget* focused) const
{
    if (!focused)
        return false;
    return focused == m_editor.editorTextView() || qobject_cast<const Platform::TextView*>(focused)
        || qobject_cast<const QLineEdit*>(focused) || m_editor.chrome().takesTypedText(focused);
}

void EditorWindowFrame::focusTextIfNeeded()
{
    QWidget* top = window();
    EditorTextView* text = m_editor.editorTextView();
    if (!top || !text)
        return;
    keepLeftToRight(*top);
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == top && takesTypedText(focused))
        return;
    text->setFocus(Qt::OtherFocusReason);
}

bool EditorWindowFrame::handleUnfocusedKeyDown(QKeyEvent* event)
{
    EditorTextView* text = m_editor.editorTextView();
    if (!m_editor.isKeyWindow() || !text)
        return false;
    if (takesTypedText(QApplication::focusWidget()))
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    text->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
    QApplication::sendEvent(text, &copy);
    return true;
}

void EditorWindowFrame::writeTitle()
{
    const std::shared_ptr<Document>& document = m_editor.document();
    QString title = !document ? Localization::string(QStringLiteral("Untitled"))
                              : document->shownName() + (document->isModified ? QStringLiteral(" \u2022") : QString());
    if (QWidget* top = window()) {
        if (const QString subtitle = top->property(EditorViewController::windowSubtitleProperty).toString();
            !subtitle.isEmpty())
            title += QStringLiteral(" \u2014 ") + subtitle;
        top->setWindowTitle(title);
    }
    if (document)
        m_editor.syncTabForPane(*document);
}

void EditorWindowFrame::appear()
{
    if (QWidget* top = window())
        keepLeftToRight(*top);
    if (EditorTextView* text = m_editor.editorTextView())
        text->setFocus(Qt::OtherFocusReason);
    m_editor.ensureInitialTab();
    m_editor.relayout();
    m_editor.bringChromeToFront();
    m_editor.session().scheduleRestoreSplitAndFolds();
    Q_EMIT m_editor.events()->appeared();
}
