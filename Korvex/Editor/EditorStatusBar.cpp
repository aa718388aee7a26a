/*
 * Creates a status bar view for an editor and fills it with text and colours on demand. The chrome
 * drives it: viewBuilt leads to the bar and its composer callback, while statusStale only marks
 * the content stale. The composer later gathers everything afresh from the theme, the focused pane
 * and its document, so no text is cached here. The state kept between calls is the shown flag and
 * a guarded pointer to the bar.
 */
#include "EditorStatusBar.h"

#include "EditorChrome.h"
#include "EditorEvents.h"
#include "EditorLayoutMetrics.h"
#include "EditorPaneTree.h"
#include "EditorSettings.h"
#include "EditorTextView.h"
#include "EditorThemeColors.h"
#include "EditorViewController.h"
#include "StatusBarTextView.h"
#include "StatusLine.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>

#include <QApplication>
#include <QPalette>

namespace {

bool shownBySettings()
{
    return EditorSettings::storedBool(QStringLiteral("ShowStatusBar"), true);
}

} // namespace

// The bar does not exist yet after construction, so this object must be created before the chrome
// emits viewBuilt.
EditorStatusBar::EditorStatusBar(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
    , m_shown(shownBySettings())
{
    EditorChrome& chrome = editor.chrome();
    connect(&chrome, &EditorChrome::viewBuilt, this, &EditorStatusBar::build);
    connect(&chrome, &EditorChrome::statusStale, this, [this] {
        if (m_view)
            m_view->setNeedsContent();
    });
    // Compares with the current flag, so a settings change that leaves this one alone does not
    // touch the bar.
    connect(editor.events(), &EditorEvents::settingsChanged, this, [this] {
        if (const bool shown = shownBySettings(); shown != m_shown)
            setShown(shown);
    });
}

EditorStatusBar::~EditorStatusBar()
{
    // The view may outlive the editor (its window deletes it).
    if (m_view)
        m_view->composer = {};
}

StatusBarTextView* EditorStatusBar::view() const
{
    return m_view;
}

void EditorStatusBar::build(QWidget* root)
{
    auto* bar = new StatusBarTextView(root);
    bar->setAccessibleName(Localization::string(QStringLiteral("狀態列")));
    // Uses the flag as it is now, which setShown may have changed since construction.
    bar->setVisible(m_shown);
    m_view = bar;
    bar->composer = [self = QPointer<EditorStatusBar>(this)] {
        if (self)
            self->compose();
    };
    m_editor.chrome().setBottomBar(this, {
        .widget = [this]() -> QWidget* { return m_view; },
        .height = EditorLayoutMetrics::statusBarHeight,
        .place = [this](const QRect& frame) {
            // Read before setGeometry overwrites it. Going from 800 to 600 wide recomposes the
            // line; a mere move or a new height does not.
            const int barWidth = m_view->width();
            m_view->setGeometry(frame);
            // The right text's tab stop is measured from the bar's width.
            if (m_view->width() != barWidth)
                m_view->setNeedsContent();
        },
    });
    m_view->setNeedsContent();
}

// Before the bar is built only the flag is recorded, and build applies it.
void EditorStatusBar::setShown(bool shown)
{
    m_shown = shown;
    if (m_view) {
        m_view->setVisible(shown);
        m_view->setNeedsContent();
    }
}

// Ends in one of three ways: the override text alone, a cleared line, or the full line. The
// colours are set before the first of these returns, so an override follows the theme too.
void EditorStatusBar::compose()
{
    if (!m_view)
        return;
    const QMap<QString, QString>& colors = EditorViewController::resolvedEditorTheme().colors;
    const QPalette palette = QApplication::palette();
    m_view->backgroundColor = EditorThemeColors::role(colors, QStringLiteral("lineNumberBackground"),
                                                      QStringLiteral("#f6f8fa"), palette.color(QPalette::Window));
    m_view->secondaryColor = EditorThemeColors::role(colors, QStringLiteral("lineNumber"),
                                                     QStringLiteral("#6e7781"), palette.color(QPalette::PlaceholderText));
    m_view->primaryColor = EditorThemeColors::role(colors, QStringLiteral("foreground"),
                                                   QStringLiteral("#000000"), palette.color(QPalette::WindowText));
    if (const QString whole = m_editor.chrome().statusOverride(); !whole.isEmpty()) {
        m_view->setContent(whole, QString(), 0);
        return;
    }
    // The line tells about the pane the user works in.
    const EditorViewController& source = *m_editor.panes().focusedEditor();
    const std::shared_ptr<Document>& document = source.document();
    EditorTextView* textView = source.editorTextView();
    if (!document || !textView) {
        m_view->clear();
        return;
    }
    const Platform::TextRange selection = textView->selectedRange();
    StatusLine::Inputs inputs;
    // While folded the caret is told in the file's lines and columns.
    inputs.caret = source.foldsActive()
        ? StatusLine::caretPosition(*document->textStorage(), source.fullTextOffset(selection.location))
        : StatusLine::caretPosition(*textView->textStorage(), selection.location);
    // Counted in the shown text, even while folded, when the caret is mapped to the full text.
    inputs.selectionLength = selection.length;
    // The primary caret is left out: two extra carets and one non-empty extra selection give 3.
    inputs.extraCarets = qsizetype(textView->extraCursors().size() + textView->extraSelections().size());
    inputs.foldsActive = source.foldsActive();
    // Asked of the window's editor, not of the focused pane.
    inputs.isSplit = m_editor.panes().isSplitVisible();
    inputs.isModified = document->isModified;
    // Must come before leftText, which reads the inputs.
    source.chrome().fillStatus(inputs);
    // Needed before the tab stop, which depends on this text's measured width.
    const QString right = StatusLine::rightText(document->encoding.shownName(), document->lineEnding,
                                                EditorViewController::languageDisplayName(source.documentExtension()));
    // The tab stop is measured from the text inset, as the bar's text starts there.
    const qreal stop = StatusLine::tabStop(m_view->width(), m_view->textAdvance(right)) - StatusBarTextView::horizontalInset;
    m_view->setContent(StatusLine::leftText(inputs), right, stop);
}
