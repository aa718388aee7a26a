#pragma once

#include "FindInFilesResultsModel.h"

#include <Korvex/Search/FindInFilesOptions.h>
#include <Korvex/Search/FindInFilesOutcome.h>
#include <Korvex/Search/FindInFilesReplaceResult.h>

#include <QHash>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FindInFilesHost;
class FindInFilesOutlineView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SearchCancellation;

namespace Platform::Dispatch {
class SerialQueue;
}

// The find-in-files window: a tool window in which the user searches a folder's
// files, or only the open documents, and in replace mode replaces every match of
// the last search with a backup of each changed file. Its options are kept in the
// user's settings. One run (search or replace) at a time, on the window's own
// queue; the results of a search appear in the list while it runs, and a result
// is taken in only while its run's cancellation object is still the window's.
// Closing the window cancels its run. Main thread only.
class FindInFilesController : public QWidget {
    Q_OBJECT
public:
    enum class Mode { find, replace };

    // `host` lends the open documents and opens results; none: no documents
    // take part and results cannot be opened. It must outlive the window.
    FindInFilesController(Mode mode, bool openTabsOnly, FindInFilesHost* host, QWidget* parent = nullptr);
    ~FindInFilesController() override;

    // Called once, when the window closes.
    std::function<void()> onClose;

    Mode mode() const { return m_mode; }
    // Centres the window on `window` (when given), brings it to the front and
    // puts the keyboard in the query field.
    void show(QWidget* relativeTo);

    // ---- actions of the controls
    void searchPressed();
    void replacePressed();
    void cancelPressed();
    void chooseFolder();
    void optionsChanged();
    // Return or double-click in the list: a match opens at its line, a file
    // row folds or unfolds.
    void openSelected();
    // The files changed under the list (an undo of the replace): a list that
    // shows a finished search is searched again with the same fields; otherwise
    // nothing happens.
    void searchAgain();

    // The request a run would make now.
    FindInFilesOptions currentOptions() const;

    // ---- state and controls, for the runners and tests
    bool isSearching() const { return m_isSearching; }
    bool needsSearch() const { return m_needsSearch; }
    const std::optional<FindInFilesOutcome>& lastOutcome() const { return m_lastOutcome; }
    FindInFilesResultsModel* resultsModel() const { return m_model; }
    FindInFilesOutlineView* outlineView() const { return m_outlineView; }
    QLineEdit* findField() const { return m_findField; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QLineEdit* folderField() const { return m_folderField; }
    QLineEdit* includeField() const { return m_includeField; }
    QLineEdit* excludeField() const { return m_excludeField; }
    QCheckBox* caseCheckbox() const { return m_caseCheckbox; }
    QCheckBox* regexCheckbox() const { return m_regexCheckbox; }
    QCheckBox* wholeWordCheckbox() const { return m_wholeWordCheckbox; }
    QCheckBox* multilineCheckbox() const { return m_multilineCheckbox; }
    QCheckBox* preserveCaseCheckbox() const { return m_preserveCaseCheckbox; }
    QCheckBox* hiddenCheckbox() const { return m_hiddenCheckbox; }
    QCheckBox* gitignoreCheckbox() const { return m_gitignoreCheckbox; }
    QCheckBox* openTabsCheckbox() const { return m_openTabsCheckbox; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* replaceButton() const { return m_replaceButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusLabel() const { return m_statusLabel; }
    int beepCountForTesting() const { return m_beeps; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUI();
    void loadDefaults();
    void saveDefaults();
    void updateOptionAvailability();
    void beep();
    void cancelRun();
    QHash<QUrl, QString> openBuffers() const;

    // A search, then `then` when it ended with results (no cancellation, no error).
    void performSearch(std::function<void()> then);
    void startSearching();
    void finishRun();
    void takeInGroups(const FindInFilesResultsModel::Groups& groups);
    void finishSearch(const FindInFilesOutcome& outcome, const std::function<void()>& then);
    void progressReported(qsizetype done, qsizetype total, const QString& templateSource);

    // The replace run (FindInFilesControllerReplace.cpp).
    void confirmReplace();
    void finishReplace(FindInFilesReplaceResult result, const QHash<QUrl, QString>& originalBuffers,
                       const FindInFilesOptions& options, const QString& replacementTemplate, bool preserveCase);

    const Mode m_mode;
    // A window opened for the open tabs starts without the include and exclude
    // filters of the folder searches and keeps its own out of the settings: a
    // filter left by Replace in Files never thins its results unseen.
    const bool m_ownFilters;
    FindInFilesHost* m_host;

    QLineEdit* m_findField = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QLineEdit* m_folderField = nullptr;
    QLineEdit* m_includeField = nullptr;
    QLineEdit* m_excludeField = nullptr;
    QCheckBox* m_caseCheckbox = nullptr;
    QCheckBox* m_regexCheckbox = nullptr;
    QCheckBox* m_wholeWordCheckbox = nullptr;
    QCheckBox* m_multilineCheckbox = nullptr;
    QCheckBox* m_preserveCaseCheckbox = nullptr;
    QCheckBox* m_hiddenCheckbox = nullptr;
    QCheckBox* m_gitignoreCheckbox = nullptr;
    QCheckBox* m_openTabsCheckbox = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusLabel = nullptr;
    FindInFilesOutlineView* m_outlineView = nullptr;
    FindInFilesResultsModel* m_model = nullptr;

    std::shared_ptr<SearchCancellation> m_cancellation;
    bool m_isSearching = false;
    bool m_needsSearch = true;
    std::optional<FindInFilesOutcome> m_lastOutcome;
    int m_beeps = 0;
    std::unique_ptr<Platform::Dispatch::SerialQueue> m_queue;
};
