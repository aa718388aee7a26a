#include "GrammarStatusPanelController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Highlighting/GrammarCatalog.h>
#include <Platform/UI/DialogPresentation.h>
#include <Platform/UI/WindowCloseKeys.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Not named tr: inside the class's members QObject::tr would be found first,
// and it translates nothing.
QString localized(const char* source)
{
    return Localization::string(QString::fromUtf8(source));
}

} // namespace

GrammarStatusPanelController::GrammarStatusPanelController(QWidget* parentWindow)
{
    m_window = new QWidget(parentWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setWindowTitle(localized(GrammarCatalog::shared().hasBundledPacks() ? "語法套件" : "語法下載"));
    m_window->resize(560, 420);
    m_window->installEventFilter(this);
    Platform::closeOnEscapeAndCtrlW(m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(12, 12, 12, 14);
    m_tableView = new QListWidget(m_window);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tableView, 1);
    m_statusLabel = new QLabel(m_window);
    QFont small = m_statusLabel->font();
    small.setPixelSize(11);
    m_statusLabel->setFont(small);
    m_statusLabel->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_statusLabel);
    auto* buttons = m_buttonRow = new QHBoxLayout;
    m_downloadButton = new QPushButton(localized("下載／重試"), m_window);
    m_cancelButton = new QPushButton(localized("取消下載"), m_window);
    m_allButton = new QPushButton(localized("全部下載"), m_window);
    m_closeButton = new QPushButton(localized("關閉"), m_window);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_allButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadSelected(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelSelected(); });
    connect(m_allButton, &QPushButton::clicked, this, [this] { downloadAll(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { close(); });
    connect(m_tableView, &QListWidget::currentRowChanged, this, [this](int row) {
        m_selectedID = row >= 0 && row < m_identifiers.size() ? std::optional(m_identifiers.at(row)) : std::nullopt;
        updateButtons();
    });
}

GrammarStatusPanelController::~GrammarStatusPanelController()
{
    stopTimer();
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

QString GrammarStatusPanelController::displayName(const QString& identifier)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("cpp"), QStringLiteral("C++")},       {QStringLiteral("objc"), QStringLiteral("Objective-C")},
        {QStringLiteral("csharp"), QStringLiteral("C#")},     {QStringLiteral("php"), QStringLiteral("PHP")},
        {QStringLiteral("sql"), QStringLiteral("SQL")},       {QStringLiteral("kotlin"), QStringLiteral("Kotlin")},
        {QStringLiteral("scala"), QStringLiteral("Scala")},   {QStringLiteral("ruby"), QStringLiteral("Ruby")},
        {QStringLiteral("rust"), QStringLiteral("Rust")},     {QStringLiteral("bash"), QStringLiteral("Shell")},
    };
    if (const auto found = names.constFind(identifier); found != names.cend())
        return *found;
    QString name = identifier.toLower();
    bool wordStart = true;
    for (QChar& c : name) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return name;
}

QString GrammarStatusPanelController::stateText(std::optional<GrammarState> state, bool bundled,
                                                std::optional<GrammarManager::Progress> progress)
{
    switch (state.value_or(GrammarState::available)) {
    case GrammarState::installed:
        return localized(bundled ? "內建" : "已安裝");
    case GrammarState::downloading:
        if (!progress || progress->total < 1)
            return localized("下載中…");
        return Localization::format(QStringLiteral("下載中 %d%%"),
                                    {std::clamp<qint64>(progress->received * 100 / progress->total, 0, 100)});
    case GrammarState::failed:
        return localized("失敗");
    case GrammarState::available:
        break;
    }
    return localized("未下載");
}

void GrammarStatusPanelController::show(QWidget* window)
{
    if (!m_window)
        return;
    if (window)
        m_window->move(window->geometry().center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    refresh();
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(250);
        connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
        m_timer->start();
    }
    Platform::keepInFront(m_window, window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void GrammarStatusPanelController::refresh()
{
    const std::optional<QString> remembered = m_selectedID;
    const GrammarCatalog& catalog = GrammarCatalog::shared();
    GrammarManager& manager = GrammarManager::shared();
    m_identifiers = catalog.manifest() ? QStringList(catalog.manifest()->languages.keys()) : QStringList();
    std::sort(m_identifiers.begin(), m_identifiers.end());
    int downloading = 0;
    {
        const QSignalBlocker blocker(m_tableView);
        m_tableView->clear();
        for (const QString& identifier : std::as_const(m_identifiers)) {
            const auto state = manager.state(identifier);
            if (state == GrammarState::downloading)
                ++downloading;
            const QString text = displayName(identifier) + QStringLiteral("    ")
                               + stateText(state, catalog.isBundled(identifier), manager.progress(identifier));
            auto* item = new QListWidgetItem(text, m_tableView);
            item->setSizeHint(QSize(520, 24));
        }
        const qsizetype row = remembered ? m_identifiers.indexOf(*remembered) : -1;
        if (row >= 0) {
            m_tableView->setCurrentRow(int(row));
        } else if (!m_identifiers.isEmpty()) {
            m_tableView->setCurrentRow(0);
            m_selectedID = m_identifiers.first();
        } else {
            m_selectedID.reset();
        }
    }
    updateButtons();
    if (catalog.hasBundledPacks())
        m_statusLabel->setText(localized("所有語法已內建，僅在開啟檔案時載入"));
    else if (downloading > 0)
        m_statusLabel->setText(Localization::format(QStringLiteral("%d 個語法下載中…"), {downloading}));
    else
        m_statusLabel->setText(localized("可在此下載或更新可選語法"));
}

void GrammarStatusPanelController::updateButtons()
{
    if (GrammarCatalog::shared().hasBundledPacks()) {
        m_downloadButton->hide();
        m_cancelButton->hide();
        m_allButton->hide();
        // The close button alone spans the row: the space between it and the
        // hidden buttons goes to it.
        m_closeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_buttonRow->setStretch(m_buttonRow->indexOf(m_closeButton) - 1, 0);
        m_buttonRow->setStretchFactor(m_closeButton, 1);
        return;
    }
    const auto state = m_selectedID ? GrammarManager::shared().state(*m_selectedID) : std::nullopt;
    m_downloadButton->setEnabled(m_selectedID.has_value());
    m_downloadButton->setText(state == GrammarState::installed ? localized("檢查更新")
                              : state == GrammarState::failed  ? localized("重試")
                                                               : localized("下載"));
    m_cancelButton->setEnabled(state == GrammarState::downloading);
    m_allButton->setEnabled(!m_identifiers.isEmpty());
}

void GrammarStatusPanelController::downloadSelected()
{
    if (!m_selectedID)
        return;
    GrammarManager::shared().prepare(*m_selectedID, true);
    refresh();
}

void GrammarStatusPanelController::cancelSelected()
{
    if (!m_selectedID)
        return;
    GrammarManager::shared().cancel(*m_selectedID);
    refresh();
}

void GrammarStatusPanelController::downloadAll()
{
    for (const QString& identifier : std::as_const(m_identifiers)) {
        if (GrammarManager::shared().state(identifier) != GrammarState::installed)
            GrammarManager::shared().prepare(identifier, true);
    }
    refresh();
}

void GrammarStatusPanelController::close()
{
    stopTimer();
    if (m_window)
        m_window->hide();
}

void GrammarStatusPanelController::stopTimer()
{
    delete m_timer;
    m_timer = nullptr;
}

bool GrammarStatusPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // The title bar's close button: the panel stays for the next showing.
    if (watched == m_window && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        stopTimer();
    return QObject::eventFilter(watched, event);
}
