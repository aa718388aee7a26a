#pragma once

#include <Platform/Foundation/Dispatch.h>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

class EditorViewController;
class MinimapImageView;
class QWidget;

// The minimap of one editor window: a small picture of the whole shown document
// at the right of the editor area, a frame marking what the editor shows, and a
// click that scrolls there. It redraws (after a short delay that gathers
// keystrokes) when its editor's events say the text, the document, the theme or
// the scroll offset changed, and lets go of its picture when the window closes
// or the per-document caches go. It is the side column of its editor's chrome
// (EditorChrome), which places it and switches it; shown while the
// "ShowMinimap" setting says so. A child of its editor. A window's editor
// carries it, a pane's none.
class EditorMinimapFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorMinimapFeature(EditorViewController& editor);
    ~EditorMinimapFeature() override;

    static constexpr double width = 92;

    // Makes the picture's view inside the editor's root view.
    void createView(QWidget* parent);
    // None before createView().
    MinimapImageView* view() const;
    // False while the shown text is empty: the minimap then gives its width back.
    bool canDisplay() const { return m_canDisplay; }
    // Switched on by the user ("ShowMinimap").
    bool isShown() const { return m_shown; }
    // Switches it on or off, lays the editor out again and draws or lets go of the picture.
    void setShown(bool shown);

    // Draws now: short texts at once, longer ones off the interface thread.
    void refresh();
    // Asks for a refresh after the delay; another document's picture goes at once.
    void scheduleRefresh();
    // Drops the picture and any drawing under way.
    void release();
    // Places the view (root-view coordinates) and follows the scroll offset.
    void layout(const QRect& frame, bool shown);
    // Moves the frame that marks what the editor shows.
    void updateScroll();

private:
    void jump(double ratio);
    std::optional<QUuid> shownTab() const;
    // Whether the editor colours the shown text: highlighting is on and its
    // language has a rule table or a grammar. The picture of any other text
    // (a log, plain notes) has every line in the text colour, as the editor shows it.
    bool editorColoursText() const;

    EditorViewController& m_editor;
    QPointer<MinimapImageView> m_view;
    bool m_canDisplay = true;
    bool m_shown = false;
    Platform::Dispatch::WorkItemPtr m_workItem;
    std::optional<QUuid> m_cacheTab;
    qsizetype m_cacheLength = 0;
    QString m_cacheTheme;
    bool m_cacheColoured = false;
    QSize m_drawnSize; // the view's size at the last drawing
    // Counts requests: a picture drawn in the background is shown only when no
    // newer request or release came after it.
    quint64 m_generation = 0;
};
