#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// The one-line status bar at the bottom of an editor window: a left text in the
// primary colour and, from a tab stop on, a right text in the secondary colour.
// It never takes a click; clicks pass to the views below.
class StatusBarTextView : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarTextView(QWidget* parent = nullptr);

    // The text as shown: left, a tab, right.
    QString string() const;
    void setContent(const QString& left, const QString& right, qreal tabStop);
    void clear();
    // Where the right text starts, from the text inset.
    qreal tabStop() const { return m_tabStop; }

    QColor backgroundColor;
    QColor primaryColor;
    QColor secondaryColor;
    QFont textFont;
    // Text inset: 10 points at the sides, 3 at the top.
    static constexpr qreal horizontalInset = 10;
    static constexpr qreal verticalInset = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_left;
    QString m_right;
    qreal m_tabStop = 0;
    bool m_empty = true;
};
