#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class Document;
class QLabel;
class QToolButton;

// The header line of a pane: a file button that opens the pane's document
// menu, the name of the document shown, and (on extra panes) a close button.
class PaneHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit PaneHeaderView(QWidget* parent = nullptr);

    QToolButton* fileButton() const { return m_fileButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QToolButton* closeButton() const { return m_closeButton; }
    std::function<void()> onFile;
    std::function<void()> onClose;

    bool showsCloseButton() const { return m_showsCloseButton; }
    void setShowsCloseButton(bool shows);
    const std::shared_ptr<Document>& document() const { return m_document; }
    // Shows the document's name as its tab does (marked when its file was
    // deleted, with "  ●" while modified), or "選擇檔案" without one.
    void setDocument(std::shared_ptr<Document> document);

    static constexpr int height = 26;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();

    QToolButton* m_fileButton;
    QLabel* m_titleLabel;
    QToolButton* m_closeButton;
    bool m_showsCloseButton = true;
    std::shared_ptr<Document> m_document;
};
