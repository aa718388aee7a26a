#pragma once

#include "CompareLocalizing.h"
#include "CompareTheme.h"
#include "CompareToolbarAction.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class CompareChromeButton;
class CompareToolbarDelegate;
class QAbstractButton;
class QLabel;

// The strip across the top of the compare window: a symbol button per
// CompareToolbarAction, in five groups on the left with the counter of
// differences in the second, and on the right the ignore chip and the "more"
// button. It decides nothing: a click goes to the delegate with its action and
// button, and the owner sets what is enabled or on, the counter and the chip.
class CompareToolbarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 30;

    explicit CompareToolbarView(QWidget* parent = nullptr);

    CompareToolbarDelegate* delegate() const { return m_delegate; }
    void setDelegate(CompareToolbarDelegate* delegate) { m_delegate = delegate; }

    const CompareTheme& theme() const { return m_theme; }
    // Re-applies the theme at once; actions shown as on must be set on again.
    void setTheme(const CompareTheme& theme);
    const std::shared_ptr<CompareLocalizing>& localizer() const { return m_localizer; }
    void setLocalizer(std::shared_ptr<CompareLocalizing> localizer);

    void applyTheme();
    // Puts back every button's tool tip and accessibility label and the chip's
    // default text.
    void applyLocalization();

    // The action's button; the owner may change its tool tip for the moment.
    CompareChromeButton* button(CompareToolbarAction action) const;
    void setEnabled(bool enabled, CompareToolbarAction action);
    using QWidget::setEnabled;
    // Tints the action's symbol with the accent (on) or the secondary text
    // colour (off); the button stays a plain push button.
    void setOn(bool on, CompareToolbarAction action);
    // "0" without differences, "– / total" without a current one, else
    // "current+1 / total"; shows the counter.
    void setCounter(std::optional<qsizetype> current, qsizetype total);
    static QString counterText(std::optional<qsizetype> current, qsizetype total);
    // Shows the summary with two spaces on each side.
    void setIgnoreSummary(const QString& summary);

    QString counterTextForTesting() const;
    QString ignoreChipTextForTesting() const;
    QLabel* ignoreChipForTesting() const { return m_ignoreChip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void buttonPressed(int tag, QAbstractButton* sender);

    CompareToolbarDelegate* m_delegate = nullptr;
    CompareTheme m_theme = CompareTheme::light();
    std::shared_ptr<CompareLocalizing> m_localizer;
    std::map<CompareToolbarAction, CompareChromeButton*> m_buttons;
    QLabel* m_countLabel = nullptr;
    QLabel* m_ignoreChip = nullptr;
    QWidget* m_leftStack = nullptr;
    QWidget* m_rightStack = nullptr;
    std::vector<QWidget*> m_separators;
};
