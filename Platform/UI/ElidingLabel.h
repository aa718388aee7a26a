#pragma once

#include <QLabel>

namespace Platform {

// A one-line label that shortens its text with "…" where it does not fit (in the
// middle or at the end, as chosen) and shows all of it again when there is room.
// fullText() is the text as set; the label shows the shortened form.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_fullText;
};

} // namespace Platform
