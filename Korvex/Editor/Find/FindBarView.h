#pragma once

#include <Korvex/Search/FindInputs.h>

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTimer;
class QToolButton;

// The find strip across the top of an editor area: the query, in replace mode
// the replacement, the search options, next/previous, replace, list all, cancel,
// recent searches and the match count. It searches nothing itself: it keeps the
// options (persisted in the settings), renders the state the editor gives it and
// reports every action through its callbacks, which the editor fills in. A
// callback that is not set makes its control do nothing.
class FindBarView : public QWidget {
    Q_OBJECT
public:
    explicit FindBarView(QWidget* parent = nullptr);

    static constexpr int barHeight = 36;
    // The narrowest a field is made before the controls on its left give way.
    static constexpr double minimumFieldWidth = 80;

    // Settings keys of the options; none is registered, so absent reads false.
    static inline const QString caseSensitiveKey = QStringLiteral("FindCaseSensitive");
    static inline const QString regexKey = QStringLiteral("FindRegex");
    static inline const QString highlightAllKey = QStringLiteral("FindHighlightAll");
    static inline const QString wholeWordKey = QStringLiteral("FindWholeWord");
    static inline const QString inSelectionKey = QStringLiteral("FindInSelection");
    static inline const QString multiLineKey = QStringLiteral("FindMultiLine");
    static inline const QString preserveCaseKey = QStringLiteral("FindPreserveCase");

    QLineEdit* searchField() const { return m_searchField; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QToolButton* previousButton() const { return m_previousButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QToolButton* replaceButton() const { return m_replaceButton; }
    QToolButton* replaceAllButton() const { return m_replaceAllButton; }
    QToolButton* closeButton() const { return m_closeButton; }
    QToolButton* optionsButton() const { return m_optionsButton; }
    QToolButton* findAllButton() const { return m_findAllButton; }
    QToolButton* cancelButton() const { return m_cancelButton; }
    QCheckBox* caseButton() const { return m_caseButton; }
    QCheckBox* regexButton() const { return m_regexButton; }
    QCheckBox* highlightAllButton() const { return m_highlightAllButton; }
    QLabel* countLabel() const { return m_countLabel; }
    QMenu* optionsMenu() const { return m_optionsMenu; }
    // A bar too narrow for its fields beside every control hides the case,
    // regex and highlight-all boxes and the find-all button; the options menu
    // then offers the three boxes (find all is always there).
    bool isFolded() const { return m_folded; }
    // The options menu's stand-ins for the three boxes, shown only while folded.
    QList<QAction*> foldedOptionItems() const { return m_foldedItems; }
    QMenu* recentMenu() const { return m_recentMenu; }

    bool wholeWordEnabled() const { return m_wholeWordEnabled; }
    bool inSelectionEnabled() const { return m_inSelectionEnabled; }
    bool multiLineEnabled() const { return m_multiLineEnabled; }
    bool preserveCaseEnabled() const { return m_preserveCaseEnabled; }
    // The editor switches the option off (no scope to search); also writes the setting.
    void setInSelectionEnabled(bool enabled);

    // Everything the editor reads at an operation.
    FindInputs inputs() const;

    bool isReplaceMode() const { return m_replaceMode; }
    // Shows or hides the replacement field and the two replace buttons.
    void setReplaceMode(bool replaceMode);

    // The count label and the cancel button show `status`.
    void showStatus(const FindStatus& status);
    const FindStatus& status() const { return m_status; }

    struct CountLabel {
        QString text;
        bool isError = false;
        QString toolTip;
        friend bool operator==(const CountLabel&, const CountLabel&) = default;
    };
    // The label's text by the first rule that applies: error, cancelled,
    // searching, "current/total" (with "+" when truncated), else "0".
    static CountLabel countLabel(const FindStatus& status);

    // The recent searches, from the settings.
    void refreshHistory();
    void updateOptionsMenuState();

    // Keys in the two fields: Return finds next (replaces, in the replacement
    // field), Shift+Return finds previous, Esc cancels a running search or
    // closes. Answers whether the key was taken.
    enum class FieldCommand { InsertNewline, Cancel };
    bool doCommand(QLineEdit* field, FieldCommand command, bool shiftHeld);

    // The menu actions, by index of the options menu.
    void toggleWholeWord();
    void toggleInSelection();
    void toggleMultiLine();
    void togglePreserveCase();
    void clearHistory();
    void selectHistory(const QString& entry);

    std::function<void()> onNext;
    std::function<void()> onPrevious;
    std::function<void()> onReplace;
    std::function<void()> onReplaceAll;
    std::function<void()> onClose;
    std::function<void()> onQueryChanged;
    // The search field's own search while the user types (after a short pause).
    std::function<void()> onIncrementalFind;
    std::function<void()> onFindAll;
    std::function<void()> onCancelSearch;
    std::function<bool()> canSearchInSelection;
    std::function<void(bool)> onInSelectionChanged;

    // How long typing pauses before the incremental search.
    static constexpr int incrementalDelayMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void buildOptionsMenu();
    void layoutControls();
    // At least the standard 58, and what the shown text needs.
    double countLabelWidth() const;
    void optionChanged();
    void showOptionsMenu();
    void updateCountLabel();
    static void call(const std::function<void()>& callback);

    QLineEdit* m_searchField;
    QLineEdit* m_replaceField;
    QToolButton* m_previousButton;
    QToolButton* m_nextButton;
    QToolButton* m_replaceButton;
    QToolButton* m_replaceAllButton;
    QToolButton* m_closeButton;
    QCheckBox* m_caseButton;
    QCheckBox* m_regexButton;
    QCheckBox* m_highlightAllButton;
    QToolButton* m_optionsButton;
    QToolButton* m_findAllButton;
    QMenu* m_optionsMenu;
    QMenu* m_recentMenu;
    QToolButton* m_cancelButton;
    QLabel* m_countLabel;
    QTimer* m_incrementalTimer;
    bool m_wholeWordEnabled = false;
    bool m_inSelectionEnabled = false;
    bool m_multiLineEnabled = false;
    bool m_preserveCaseEnabled = false;
    bool m_replaceMode = false;
    bool m_folded = false;
    QList<QAction*> m_foldedItems;
    FindStatus m_status;
};
