#pragma once

#include <Korvex/Highlighting/GrammarManager.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

// A small window listing every grammar pack of the manifest with its state,
// with download, retry or update, cancel and download-all for the packs. It
// reads the grammar manager four times a second while it is open. When every
// pack ships with the application it says so and offers only its close button.
class GrammarStatusPanelController : public QObject {
    Q_OBJECT
public:
    explicit GrammarStatusPanelController(QWidget* parentWindow = nullptr);
    ~GrammarStatusPanelController() override;

    // Centred on `window` when given; starts the refresh timer once.
    void show(QWidget* window);
    void refresh();
    void updateButtons();
    void downloadSelected();
    void cancelSelected();
    void downloadAll();
    void close();

    // "cpp" → "C++"; identifiers outside the table capitalised word by word.
    static QString displayName(const QString& identifier);
    // The state text of a row (translated).
    static QString stateText(std::optional<GrammarState> state, bool bundled,
                             std::optional<GrammarManager::Progress> progress);

    QWidget* window() const { return m_window; }
    QListWidget* tableView() const { return m_tableView; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* downloadButton() const { return m_downloadButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* allButton() const { return m_allButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    const QStringList& identifiers() const { return m_identifiers; }
    std::optional<QString> selectedID() const { return m_selectedID; }
    bool isTimerRunning() const { return m_timer != nullptr; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void stopTimer();

    QPointer<QWidget> m_window;
    QListWidget* m_tableView = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QStringList m_identifiers;
    QTimer* m_timer = nullptr;
    std::optional<QString> m_selectedID;
};
