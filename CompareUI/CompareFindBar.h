#pragma once

#include "CompareLocalizing.h"
#include "CompareTheme.h"

#include <QWidget>

#include <memory>

class CompareFindBarDelegate;
class CompareSymbolButton;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar over the compare panes for searching one pane: query field, case and
// whole-word toggles, match position, previous, next and close. It searches
// nothing itself: every change and request goes to the delegate, and the owner
// writes the search state back through setState() and setResult() only.
//
// In the field, Return asks for the next match, Shift+Return for the previous
// one and Escape closes; the bar keeps these keys even without a delegate.
class CompareFindBar final : public QWidget {
    Q_OBJECT

public:
    explicit CompareFindBar(QWidget* parent = nullptr);

    CompareFindBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(CompareFindBarDelegate* delegate) { m_delegate = delegate; }

    const CompareTheme& theme() const { return m_theme; }
    void setTheme(const CompareTheme& theme);
    const std::shared_ptr<CompareLocalizing>& localizer() const { return m_localizer; }
    void setLocalizer(std::shared_ptr<CompareLocalizing> localizer);
    void applyTheme();
    // Placeholder, tool tips and a result of "0 / 0".
    void applyLocalization();

    QString query() const;
    bool caseSensitive() const;
    bool wholeWord() const;

    // Writes the owner's state without reporting it back. The field's text is
    // replaced only when it differs, so its selection survives otherwise.
    void setState(const QString& query, bool caseSensitive, bool wholeWord, const QString& result);
    void setResult(const QString& result);
    // Focuses the field and selects all of it; nothing when the bar is not in
    // a shown window.
    void focusField();

    QLineEdit* field() const { return m_field; }
    QToolButton* caseButton() const { return m_caseButton; }
    QToolButton* wordButton() const { return m_wordButton; }
    QLabel* resultLabel() const { return m_resultLabel; }
    CompareSymbolButton* previousButton() const { return m_previousButton; }
    CompareSymbolButton* nextButton() const { return m_nextButton; }
    CompareSymbolButton* closeButton() const { return m_closeButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void updateToggleAppearance();
    void optionsChanged();
    void reportQueryChange();

    CompareFindBarDelegate* m_delegate = nullptr;
    CompareTheme m_theme = CompareTheme::light();
    std::shared_ptr<CompareLocalizing> m_localizer;
    QLineEdit* m_field = nullptr;
    QToolButton* m_caseButton = nullptr;
    QToolButton* m_wordButton = nullptr;
    QLabel* m_resultLabel = nullptr;
    CompareSymbolButton* m_previousButton = nullptr;
    CompareSymbolButton* m_nextButton = nullptr;
    CompareSymbolButton* m_closeButton = nullptr;
    bool m_isUpdating = false;
};
