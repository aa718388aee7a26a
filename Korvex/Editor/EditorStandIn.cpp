#include "EditorStandIn.h"

#include "EditorScrollDelegate.h"
#include "EditorTextView.h"

#include <Localization.h>

#include <Platform/Text/FontSize.h>

#include <QFontDatabase>

namespace {

// Keeps the offsets of one view within its text and the caret in sight.
class StandInScrollController : public QObject, public EditorScrollDelegate {
public:
    explicit StandInScrollController(EditorTextView* view)
        : QObject(view)
        , m_view(view)
    {
    }

    double textScrollOffset() const override { return m_offset; }
    void setTextScrollOffset(double offset) override { m_offset = offset; }
    double horizontalOffset() const override { return m_horizontal; }
    void setHorizontalOffset(double offset) override { m_horizontal = offset; }
    Platform::TextView* textView() const override { return m_view; }
    void setDocumentScrollPosition(QPointF) override {}
    void scheduleSyntaxHighlight() override {}

    void layoutBareEditor(bool) override
    {
        const double visibleHeight = m_view->height();
        m_offset = qBound(0.0, m_offset, qMax(0.0, m_view->documentHeight() - visibleHeight));
        m_horizontal = m_view->wordWrapEnabled
                           ? 0.0
                           : qBound(0.0, m_horizontal, qMax(0.0, m_view->contentWidth() - m_view->width() + 10));
        m_view->setContentOffset(m_offset);
        m_view->setHorizontalOffset(m_horizontal);
        m_view->updateLineNumberLabels();
        m_view->updateHintLabels();
        m_view->update();
    }

    // The whole selection's rectangle, so that a drag upwards is followed as
    // well as one downwards (its moving end is then the start).
    void ensureCaretVisible()
    {
        const Platform::TextRange selection = m_view->selectedRange();
        Platform::LayoutManager& layout = m_view->layoutManager();
        const QRectF shown = selection.isEmpty() ? layout.caretRect(selection.location) : layout.boundingRect(selection);
        const double height = m_view->height();
        if (shown.top() < m_offset)
            m_offset = qMax(0.0, shown.top() - 12);
        else if (shown.bottom() > m_offset + height)
            m_offset = shown.bottom() - height + 12;
        layoutBareEditor(false);
    }

private:
    EditorTextView* m_view;
    double m_offset = 0;
    double m_horizontal = 0;
};

} // namespace

EditorTextView* makeStandInEditorTextView(QWidget* parent)
{
    auto* view = new EditorTextView(parent);
    view->setAccessibleName(Localization::string(QStringLiteral("編輯器")));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Platform::setFontSize(font, 13);
    view->setFont(font);
    view->showsLineNumbers = true;
    view->setTextContainerInset(QSizeF(50, 4));

    auto* controller = new StandInScrollController(view);
    view->setScrollDelegate(controller);
    view->onSelectionDidChange = [view, controller] {
        view->applyBracketHighlight();
        controller->ensureCaretVisible();
    };
    view->onDocumentSizeChanged = [controller] { controller->layoutBareEditor(false); };
    view->rebuildLineStarts();
    return view;
}
