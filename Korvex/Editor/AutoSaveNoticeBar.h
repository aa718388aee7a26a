#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The bar above the text that tells which files autosave could not write and
// why, without stopping the user: one line, its whole text in the tooltip, and
// a button that closes it. Its owner decides when it shows; main thread only.
class AutoSaveNoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit AutoSaveNoticeBar(QWidget* parent);

    static constexpr int barHeight = 30;

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The label was resized: its text is fitted again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows as much of the text as fits, ending in an ellipsis when cut.
    void fitText();

    QString m_text;
    QLabel* m_label;
    QToolButton* m_close;
};
