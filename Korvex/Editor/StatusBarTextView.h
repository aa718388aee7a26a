#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// The one-line status bar at the bottom of an editor window: a left text in the
// primary colour and, from a tab stop on, a right text in the secondary colour.
// It never takes a click; clicks pass to the views below. Setting the content
// it already shows, in the colours and font it was shown in, paints nothing.
//
// Its owner may fill it on demand: setNeedsContent() marks it stale, any number
// of times in one turn of the event loop, and `composer` is called once for
// them all, before the bar is read or painted, or when the turn's other events
// are done (before the window paints).
class StatusBarTextView : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarTextView(QWidget* parent = nullptr);

    // The text as shown: left, a tab, right.
    QString string() const;
    void setContent(const QString& left, const QString& right, qreal tabStop);
    void clear();
    // Where the right text starts, from the text inset.
    qreal tabStop() const;

    // Fills the bar (with setContent or clear) from its owner's state.
    std::function<void()> composer;
    void setNeedsContent();
    // Calls the composer now when the bar is stale.
    void composeIfNeeded() const;
    // How many times the composer was called.
    int compositionCountForTesting() const { return m_compositions; }
    // The width of `text` in the bar's font (the last one asked is kept).
    qreal textAdvance(const QString& text) const;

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
    // What the next paint shows, to tell whether new content changes it.
    struct Shown {
        QString left;
        QString right;
        qreal tabStop = 0;
        bool empty = true;
        QColor background;
        QColor primary;
        QColor secondary;
        QFont font;
        bool operator==(const Shown&) const = default;
    };
    void showIfChanged();

    Shown m_shown;
    mutable bool m_stale = false;
    bool m_composePosted = false;
    mutable int m_compositions = 0;
    mutable std::optional<std::pair<QString, QFont>> m_measured;
    mutable qreal m_measuredAdvance = 0;
    QString m_left;
    QString m_right;
    qreal m_tabStop = 0;
    bool m_empty = true;
};
