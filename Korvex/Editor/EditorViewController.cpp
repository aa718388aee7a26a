/*
 * Sets up one editor and wires it together: the constructor makes the session, panes, events and
 * chrome, and the first call of view() builds the widgets, reads the settings and puts a document
 * that was already set into the text view. From then on, callbacks from the view, the scrollers,
 * the notification centre and the application lead back here and go on to the features as signals.
 * The features are reached only through those signals and a lookup by type. A pane's editor must
 * join its window before its view is loaded.
 */
#include "EditorViewController.h"

#include "EditorChangeAnnouncer.h"
#include "EditorAreaLayout.h"
#include "EditorChrome.h"
#include "EditorFeatures.h"
#include "EditorPaneTree.h"
#include "EditorRootView.h"
#include "EditorScroller.h"
#include "EditorSettings.h"
#include "EditorHost.h"
#include "EditorSidebar.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorWindowSession.h"

#include <Korvex/Appearance/AppearanceNotifications.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// The size is taken in pixels at 96 to the inch and converted to typographic points, so 13 becomes
// 9.75.
QFont editorFont(double size)
{
    // The family must be installed: QFont accepts an unknown name and silently substitutes another
    // family, which need not be fixed-width.
    const QString name = Platform::UserDefaults::standard().string(QStringLiteral("EditorFontName")).value_or(QString());
    QFont font = !name.isEmpty() && QFontDatabase::families().contains(name)
                     ? QFont(name)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    // A point here is a device-independent pixel.
    font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

} // namespace

EditorViewController::EditorViewController(EditorHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
    m_sidebarPreferredWidth = SidebarWidthRule::initial(EditorSettings::number(QStringLiteral("SidebarWidth")));
    m_showInlayHints = EditorSettings::storedBool(QStringLiteral("ShowInlayHints"), true);
    m_showCodeLens = EditorSettings::storedBool(QStringLiteral("ShowCodeLens"), true);
    // m_session is the pointer that session() hands out; it points at this editor's own session
    // unless joinWindowAsPane() redirects it.
    m_ownSession = std::make_unique<EditorWindowSession>(*this);
    m_session = m_ownSession.get();
    m_panes = std::make_unique<EditorPaneTree>(*this);
    // Qt runs directly connected slots in the order of their connection, so followEdit has to be
    // connected here, before the features are installed and connect theirs.
    m_events = new EditorEvents(this);
    m_chrome = new EditorChrome(this);
    // The controller follows an edit before any feature does: the document's
    // modified flag, the title and the caret are up to date when they hear of it.
    connect(m_events, &EditorEvents::textChanged, this, &EditorViewController::followEdit);
    m_changes = new EditorChangeAnnouncer(this);
    m_changes->onEdit = [this](const Platform::TextChange& change) { textDidChange(change); };
    m_changes->onHeldSelection = [this] { selectionDidChange(); };
}

void EditorViewController::addFeature(QObject* feature)
{
    feature->setParent(this);
    // The type is read now and captured, because QObject emits destroyed from its own destructor,
    // when metaObject() no longer gives the feature's class. The key is the exact class: a lookup
    // by a base class finds nothing.
    const QMetaObject* type = feature->metaObject();
    m_features.insert(type, feature);
    // A feature removed leaves the lookup as it leaves its places in the chrome.
    connect(feature, &QObject::destroyed, this, [this, type] { m_features.remove(type); });
}

QObject* EditorViewController::feature(const QMetaObject& type) const
{
    return m_features.value(&type);
}

void EditorViewController::joinWindowAsPane(EditorViewController& window)
{
    Q_ASSERT(!m_view);
    // Redirected before the own session is freed, so m_session never dangles. With the pane tree
    // gone too, paneHosts() answers an empty list and splitTextView() null.
    m_session = &window.session();
    m_ownSession.reset();
    m_panes.reset();
}

QList<std::shared_ptr<EditorPaneHost>> EditorViewController::paneHosts() const
{
    return m_panes ? m_panes->hosts() : QList<std::shared_ptr<EditorPaneHost>>();
}

EditorSplitColumn& EditorViewController::splitColumn() const
{
    // Unlike the two lookups beside it, this needs a window's editor: panes() asserts that there
    // is a tree.
    return panes();
}

EditorTextView* EditorViewController::splitTextView() const
{
    return m_panes ? m_panes->splitTextView() : nullptr;
}

EditorViewController::~EditorViewController()
{
    if (m_document && m_document->fileURL)
        m_host.forgetDiagnostics(*m_document->fileURL);
    // The document may outlive this controller too.
    m_changes->follow(nullptr);
    // The views may outlive this controller (their window deletes them): nothing
    // they report may reach it any more.
    if (m_textView) {
        // The QPointer guards inside these callbacks turn null only in QObject's destructor, after
        // this class's members are already gone. Clearing the callbacks by hand covers that gap.
        m_textView->onSelectionDidChange = {};
        m_textView->onDocumentSizeChanged = {};
        m_textView->setScrollDelegate(nullptr);
    }
    if (m_editorScroller)
        m_editorScroller->action = {};
    if (m_horizontalScroller)
        m_horizontalScroller->action = {};
    // The root view belongs to whoever embedded it; one never embedded goes with us.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

EditorRootView* EditorViewController::view()
{
    if (!m_view)
        loadView();
    return m_view;
}

void EditorViewController::loadView()
{
    // Assigned before buildUI(), so that a call of view() made while the widgets are being built
    // returns this root instead of loading a second one.
    m_view = new EditorRootView(this);
    // A view that no window has sized yet still lays out (the built-in runners
    // use editors without windows).
    m_view->resize(900, 620);
    m_areaLayout = new EditorAreaLayout(*this);
    buildUI();
}

bool EditorViewController::isViewLoaded() const
{
    return m_view != nullptr;
}

EditorTextView* EditorViewController::editorTextView() const
{
    return m_textView;
}

// Empty before the view is loaded; the editor's own view comes first when there is one.
EditorViewController::TextViews EditorViewController::textViews() const
{
    TextViews views;
    if (m_textView)
        views.append(m_textView);
    if (EditorTextView* split = splitTextView())
        views.append(split);
    return views;
}

EditorScroller* EditorViewController::editorScroller() const
{
    return m_editorScroller;
}

EditorScroller* EditorViewController::horizontalScroller() const
{
    return m_horizontalScroller;
}

Platform::TextView* EditorViewController::textView() const
{
    return m_textView;
}

QWidget* EditorViewController::window() const
{
    // A root view that is not embedded is its own window(), so the answer can be the root view
    // itself; isKeyWindow() and the focus handler in setupBindings() both rule that case out.
    return m_view ? m_view->window() : nullptr;
}

bool EditorViewController::isKeyWindow() const
{
    QWidget* top = window();
    return top && top != m_view && QApplication::activeWindow() == top;
}

// Runs its work once. The order matters: the wrap setting is read before the text view that takes
// it is made, the text view exists before viewBuilt reaches the features, and viewReady goes out
// only when the document's text, selection and offset are in place.
void EditorViewController::buildUI()
{
    if (isUIBuilt)
        return;
    m_isWordWrapEnabled = EditorSettings::storedBool(QStringLiteral("WordWrap"), true);
    setupTextView();
    setupLineNumbers();

    // The features make their widgets (a window's: minimap and status line);
    // sidebar, toolbar and tab strip come with the window chrome.
    Q_EMIT m_chrome->viewBuilt(m_view);
    setupBindings();
    // configureTextView() has already themed the new text view, but the widgets made on viewBuilt
    // did not exist then.
    applyTheme(resolvedEditorTheme());
    scheduleSyntaxHighlight();
    isUIBuilt = true;

    // A document set before the view existed is shown now. The storage goes in first, since the
    // selection and the offset refer to its text. A negative stored offset becomes 0 here; the
    // layout pass bounds it at the other end.
    if (m_document) {
        applyEditorStorage(m_document->textStorage());
        m_textView->setSelectedRange(m_document->selectedRange);
        setTextScrollOffset(std::max<double>(0, m_document->scrollPosition.y()));
        relayout();
    }
    Q_EMIT m_chrome->viewReady();
    updateWindowTitle();
    ensureInitialTab();
    relayout();
}

void EditorViewController::setupTextView()
{
    if (!m_editorScroller) {
        auto* scroller = new EditorScroller(m_view);
        scroller->action = [self = QPointer<EditorViewController>(this)](EditorScroller*) {
            if (self)
                self->scrollerChanged();
        };
        m_editorScroller = scroller;
    }
    if (!m_horizontalScroller) {
        auto* scroller = new EditorScroller(m_view, Qt::Horizontal);
        scroller->hide();
        scroller->action = [self = QPointer<EditorViewController>(this)](EditorScroller*) {
            if (self)
                self->horizontalScrollerChanged();
        };
        m_horizontalScroller = scroller;
    }
    auto* view = new EditorTextView(m_view);
    view->setObjectName(QStringLiteral("EditorTextView"));
    view->setAccessibleName(Localization::string(QStringLiteral("編輯器")));
    view->setGeometry(0, 0, 700, 600);
    view->setScrollDelegate(this);
    view->wordWrapEnabled = m_isWordWrapEnabled;
    view->setWordWrap(m_isWordWrapEnabled);
    view->autoIndentEnabled = EditorSettings::storedBool(QStringLiteral("AutoIndent"), true);
    const qint64 tabWidth = EditorSettings::integer(QStringLiteral("EditorTabWidth"));
    // A stored 0 gives 4, 2 stays 2 and 40 gives 16; configureTextView() below then sets the width
    // once more from EditorSettings::tabWidth().
    view->setTabWidth(tabWidth >= 1 ? int(std::min<qint64>(tabWidth, 16)) : 4);
    view->useSoftTabs = EditorSettings::storedBool(QStringLiteral("SoftTabs"), true);
    view->show();
    // The text view was created after the scroller as its sibling, so it would otherwise lie on
    // top of it.
    if (m_editorScroller)
        m_editorScroller->raise();
    // Must be set before configureTextView() and installDocumentUndoManager(), which work on
    // m_textView rather than on the local pointer.
    m_textView = view;
    configureTextView();

    // The text's changes come from the shown document itself (EditorChangeAnnouncer).
    QPointer<EditorViewController> self(this);
    view->onSelectionDidChange = [self] {
        if (self)
            self->selectionDidChange();
    };
    view->onDocumentSizeChanged = [self] {
        if (self)
            self->relayout();
    };
    view->onOpenDocument = [self](const QUrl& url) {
        if (self)
            self->m_host.openDocument(url);
    };
    // Until the language state takes the view over, a Ctrl+click has nothing to ask.
    view->onCommandClick = [](qsizetype) { QApplication::beep(); };
    installDocumentUndoManager();
}

void EditorViewController::installDocumentUndoManager()
{
    if (!m_textView)
        return;
    // Panes too: one history per document, whichever view edits it.
    if (!m_document) {
        m_textView->setDocumentUndoManager({});
        return;
    }
    // The view gets a way to look the history up, not the history itself. The weak pointer keeps
    // the view from holding a document alive, and once the document is gone the lookup gives null.
    m_textView->setDocumentUndoManager([weak = std::weak_ptr<Document>(m_document)]() -> Platform::UndoManager* {
        const std::shared_ptr<Document> document = weak.lock();
        return document ? &document->undoManager() : nullptr;
    });
}

void EditorViewController::configureTextView()
{
    const double stored = EditorSettings::number(QStringLiteral("EditorFontSize"));
    m_textView->setFont(editorFont(stored > 0 ? stored : 13));
    updateParagraphStyle();
    m_textView->setEditable(true);
    applyTheme(resolvedEditorTheme());
}

void EditorViewController::setupLineNumbers()
{
    const bool shows = EditorSettings::storedBool(QStringLiteral("ShowLineNumbers"), true);
    m_textView->showsLineNumbers = shows;
    m_textView->setTextContainerInset(QSizeF(shows ? 50 : 5, 4));
    m_textView->updateLineNumberLabels();
    m_textView->rebuildLineStarts();
}

void EditorViewController::setupBindings()
{
    auto& center = Platform::NotificationCenter::defaultCenter();
    QPointer<EditorViewController> self(this);
    center.addObserver(AppearanceNotifications::themeDidChange, this, [self](const Platform::Notification&) {
        if (!self)
            return;
        self->applyTheme(resolvedEditorTheme());
    });
    center.addObserver(AppearanceNotifications::editorPreferencesDidChange, this, [self](const Platform::Notification&) {
        if (self)
            self->applyPreferences();
    });
    center.addObserver(QStringLiteral("KorvexGrammarStatusChanged"), this, [self](const Platform::Notification&) {
        // Re-highlighting after a grammar arrived comes with the highlighting work.
        if (self)
            self->updateStatusBar();
    });
    // Only focus entering or leaving this editor's own text view is announced. A move between two
    // other widgets says nothing, and neither does one that involves the split column's text view
    // alone.
    connect(qApp, &QApplication::focusChanged, this, [self](QWidget* old, QWidget* now) {
        if (!self || !self->m_textView || old == now)
            return;
        if (now == self->m_textView)
            Q_EMIT self->m_events->focusChanged(true);
        else if (old == self->m_textView)
            Q_EMIT self->m_events->focusChanged(false);
    });
    // The signal carries null when no window of the application has the focus, which is not an
    // activation. It names a QWindow, so it is compared with the native handle of the widget's
    // top-level window.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [self](QWindow* focused) {
        if (!self || !focused || !self->m_view)
            return;
        QWidget* top = self->window();
        if (!top || top == self->m_view || top->windowHandle() != focused)
            return;
        Q_EMIT self->m_events->windowActivated();
    });
}

void EditorViewController::applyPreferences()
{
    m_isWordWrapEnabled = EditorSettings::storedBool(QStringLiteral("WordWrap"), true);
    const double fontSize = EditorSettings::number(QStringLiteral("EditorFontSize"));
    if (fontSize > 0)
        updateFontSize(fontSize);
    const qint64 tabWidth = EditorSettings::integer(QStringLiteral("EditorTabWidth"));
    if (tabWidth > 0) {
        // The capped width is written back, so the later read for setTabWidth() sees it too: a
        // stored 40 becomes 16 in the settings and in the view.
        Platform::UserDefaults::standard().setInteger(QStringLiteral("EditorTabWidth"), std::min<qint64>(tabWidth, 16));
        updateParagraphStyle();
    }
    if (m_textView) {
        m_textView->wordWrapEnabled = m_isWordWrapEnabled;
        m_textView->setWordWrap(m_isWordWrapEnabled);
        m_textView->autoIndentEnabled = EditorSettings::storedBool(QStringLiteral("AutoIndent"), true);
        m_textView->useSoftTabs = EditorSettings::storedBool(QStringLiteral("SoftTabs"), true);
        m_textView->setTabWidth(int(std::max<qint64>(EditorSettings::integer(QStringLiteral("EditorTabWidth")), 1)));
        // The line-number, invisibles, minimap and status-bar toggles.
        const bool lineNumbers = EditorSettings::storedBool(QStringLiteral("ShowLineNumbers"), true);
        m_textView->showsLineNumbers = lineNumbers;
        m_textView->setTextContainerInset(QSizeF(lineNumbers ? 50 : 5, 4));
        m_textView->updateLineNumberLabels();
        const bool invisibles = EditorSettings::plainBool(QStringLiteral("ShowInvisibles"));
        // The glyphs are invalidated only when the switch really flips, since this method runs for
        // a change of any editor preference.
        if (m_textView->showsInvisibles != invisibles) {
            m_textView->showsInvisibles = invisibles;
            m_textView->invalidateInvisibleGlyphs();
        }
    }
    updateStatusBar();
    // updateFontSize() may have laid out already, but wrapping, tab width and inset changed after
    // that. settingsChanged comes last, so listeners find the new values applied.
    relayout();
    Q_EMIT m_events->settingsChanged();
}

void EditorViewController::updateParagraphStyle()
{
    if (!m_textView)
        return;
    const int tabWidth = EditorSettings::tabWidth();
    m_textView->setLineHeightMultiple(1.35);
    m_textView->setTabWidth(tabWidth);
}

void EditorViewController::updateFontSize(double size)
{
    // The clamped size is also what gets stored, so repeated zooming stops at the limits: at 72,
    // zooming in asks for 73 and stores 72 again.
    const double clamped = std::clamp(size, 9.0, 72.0);
    if (m_textView) {
        m_textView->setFont(editorFont(clamped));
        updateParagraphStyle();
    }
    Platform::UserDefaults::standard().setDouble(QStringLiteral("EditorFontSize"), clamped);
    // The height was measured with the old font; 0 marks it as not measured for the layout pass
    // that follows.
    cachedDocumentHeight = 0;
    relayout();
}

void EditorViewController::zoomInAction()
{
    const double size = EditorSettings::number(QStringLiteral("EditorFontSize"));
    // With no stored size the step starts from the 13 that configureTextView() uses, hence 14 here
    // and 12 in zoomOutAction().
    updateFontSize(size > 0 ? size + 1 : 14);
}

void EditorViewController::zoomOutAction()
{
    const double size = EditorSettings::number(QStringLiteral("EditorFontSize"));
    updateFontSize(size > 0 ? size - 1 : 12);
}

void EditorViewController::bringChromeToFront()
{
    // Each raise() puts its widget above the ones before, so this order is the stacking order,
    // with the sidebar handled last. isHidden() looks at the bar's own flag, so a bar in a window
    // not yet shown is raised too.
    if (QWidget* bottomBar = m_chrome->bottomBarWidget(); bottomBar && !bottomBar->isHidden())
        bottomBar->raise();
    if (m_editorScroller)
        m_editorScroller->raise();
    if (m_horizontalScroller)
        m_horizontalScroller->raise();
    if (QWidget* strip = m_tabBarController ? m_tabBarController->view() : nullptr)
        strip->raise();
    raiseSidebar();
}

void EditorViewController::viewDidAppear()
{
    // A window's frame makes the window ready and announces it; a pane's host announces the pane.
    Q_EMIT m_chrome->viewShown();
}

void EditorViewController::scheduleSyntaxHighlight()
{
    // This only passes the request on: the colouring is done by whoever is connected to the
    // signal, and with nobody connected nothing happens.
    Q_EMIT m_events->colouringRequested();
}
