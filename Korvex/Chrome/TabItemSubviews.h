#pragma once

#include <QLabel>
#include <QWidget>

// A tab's title: clicks go through it to the tab.
class TabTitleLabel : public QLabel {
    Q_OBJECT
public:
    explicit TabTitleLabel(QWidget* parent = nullptr);
    // Elides the tail to the label's width.
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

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
