#pragma once

#include "ToolbarCustomizationModel.h"

#include <QDialog>
#include <QPointer>

class EditorViewController;
class QLineEdit;
class QListWidget;
class QPushButton;

// The dialog in which the user chooses and orders the commands of a window's
// toolbar: the available commands with a search field on the left, the toolbar on
// the right, add, remove, move and reset buttons between and below, and cancel
// (Escape) and OK (Return). It has no close button. OK stores the order through
// FlatToolbarSetup::applyToolbarOrder and refreshes that window's toolbar;
// cancel stores nothing. Main thread only.
class ToolbarCustomizationController : public QDialog {
    Q_OBJECT
public:
    explicit ToolbarCustomizationController(EditorViewController& editor, QWidget* parent = nullptr);

    // Centres the dialog and runs it application-modal; true when OK applied it.
    bool run();

    const ToolbarCustomizationModel& model() const { return m_model; }

    // The controls, for the built-in runners and tests.
    QListWidget* availableListForTesting() const { return m_availableList; }
    QListWidget* currentListForTesting() const { return m_currentList; }
    QLineEdit* searchFieldForTesting() const { return m_searchField; }
    QPushButton* addButtonForTesting() const { return m_addButton; }
    QPushButton* removeButtonForTesting() const { return m_removeButton; }
    QPushButton* upButtonForTesting() const { return m_upButton; }
    QPushButton* downButtonForTesting() const { return m_downButton; }
    QPushButton* resetButtonForTesting() const { return m_resetButton; }
    QPushButton* okButtonForTesting() const { return m_okButton; }
    QPushButton* cancelButtonForTesting() const { return m_cancelButton; }

    void searchChanged();
    void addSelected();
    void removeSelected();
    void moveUp();
    void moveDown();
    void resetItems();
    void applyAndClose();
    void cancel();

private:
    void build();
    void reloadLists(std::optional<qsizetype> selectingCurrent);
    void updateButtons();
    static qsizetype selectedRow(const QListWidget* list);

    QPointer<EditorViewController> m_editor;
    ToolbarCustomizationModel m_model;
    QListWidget* m_availableList = nullptr;
    QListWidget* m_currentList = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
