#pragma once

#include <QLabel>
#include <QWidget>

// A tab's title: clicks go through it to the tab.
class TabTitleLabel : public QLabel {
    Q_OBJECT
public:
    explicit TabTitleLabel(QWidget* parent = nullptr);
    // Shortens the text in the middle to the label's width, so that both the
    // start of a name and its extension stay readable.
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    // Whether the full text is wider than the label, in its current font and
    // width (right after a resize too, before the label has redrawn).
    bool isTruncated() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshElision();
    QString m_fullText;
};

// The orange dot of a modified document; clicks go through it to the tab.
class DirtyDotView : public QWidget {
    Q_OBJECT
public:
    explicit DirtyDotView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
