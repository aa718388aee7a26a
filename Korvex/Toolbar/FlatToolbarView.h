#pragma once

#include "FlatToolbarItemSpec.h"
#include "FlatToolbarLayout.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class EditorViewController;
class FlatToolbarButton;
class QMenu;
class ToolbarCommandHost;

// The flat toolbar of one editor window: a 30-point strip of icon buttons across
// the top of the editor's view, one per item, with the more button at the right
// end and the pin button beside it. Buttons that do not fit are hidden (see
// FlatToolbarLayout); the more button opens the editor's More menu. It draws its
// own background, group separators and bottom line in the current palette's
// colours, so a change between light and dark needs no rebuild. Main thread only.
class FlatToolbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 30;

    // `host` runs the buttons' and the More menu's commands and outlives the toolbar.
    FlatToolbarView(EditorViewController* editor, const QList<FlatToolbarItemSpec>& items, ToolbarCommandHost& host,
                    QWidget* parent = nullptr);

    // The toolbar of an editor's window, if it has one.
    static FlatToolbarView* of(const EditorViewController& editor);

    // Replaces the buttons, translates them and lays out at once at the icon size in force.
    void setItems(const QList<FlatToolbarItemSpec>& items);
    // Enabled states, and the word-wrap and pin icons when the state they show changed.
    void refreshState();
    void updateLocalization();
    // Forgets the icon size and the two states shown, then lays out at once (after
    // "SmallToolbar" changed).
    void forceFullLayout();
    // Lays the buttons out for the current width and settings.
    void layoutButtons();

    EditorViewController* editor() const;
    ToolbarCommandHost& host() const { return m_host; }
    const QList<FlatToolbarItemSpec>& toolbarItems() const { return m_toolbarItems; }
    // The ids of the items in order, followed by `more`.
    QList<FlatToolbarItemID> itemIDs() const;
    bool allButtonsHaveImages() const;
    // The more button for `more`, else the item's button, if any.
    FlatToolbarButton* button(FlatToolbarItemID id) const;
    FlatToolbarButton* moreButton() const { return m_moreButton; }
    const QList<qreal>& separatorXs() const { return m_separatorXs; }
    int lastIconSize() const { return m_lastIconSize; }

    // Pops up a fresh More menu under the more button.
    void showMoreMenu();
    // The More menu last popped up (tests close it).
    QMenu* shownMoreMenuForTesting() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // An item button was clicked (its command has been sent).
    void commandSent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildButtons();
    void applyImages(int iconSize);

    QPointer<EditorViewController> m_editor;
    ToolbarCommandHost& m_host;
    QList<FlatToolbarItemSpec> m_toolbarItems;
    QHash<FlatToolbarItemID, FlatToolbarButton*> m_buttons;
    FlatToolbarButton* m_moreButton = nullptr;
    QList<qreal> m_separatorXs;
    int m_lastIconSize = 0;
    std::optional<bool> m_lastWordWrap;
    std::optional<bool> m_lastPinned;
    QPointer<QMenu> m_shownMenu;
};
