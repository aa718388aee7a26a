// korvex-widgets-floor
// The least a Qt Widgets program does to show a window with text: start, show a
// window of the find-in-files window's size with a field and a button, paint it
// once, quit. compare-find-in-files-window times this process beside the window's
// own start-up as the floor that no window on the same toolkit, built the same
// way, can go below. Runs offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Quits once its first paint is done, as the window's tool quits after the
// window has been painted.
class Window : public QWidget {
public:
    Window() : QWidget(nullptr, Qt::Tool) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(920, 650);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(QStringLiteral("spin_lock_irqsave"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Search"), &window));
    layout->addStretch(1);
    window.show();
    return app.exec();
}
