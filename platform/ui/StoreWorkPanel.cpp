#include "platform/ui/StoreWorkPanel.h"

#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QList>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>

namespace platform {

namespace {

std::function<void()> &storeWorkGate()
{
    static std::function<void()> gate;
    return gate;
}

// What the work's thread and the window share.
struct StoreWorkShared {
    // Thousandths done; -1 while the work has not said.
    std::atomic<int> permille{-1};
    bool result = false;
};

// The panel comes up only for work that takes longer than this: a check of
// a small copy is over before a panel could be read.
constexpr int StoreWorkPanelDelayMs = 400;
// How often a wait asks again.
constexpr int StoreWorkRetryMs = 100;
// How often a panel past its delay looks whether it may show.
constexpr int StoreWorkShowLookMs = 50;
// How long a wait without a limit waits where no window can offer Cancel.
constexpr int DefaultUnwatchedLimitMs = 10000;

// The panels of the work under way, the innermost last.
QList<QPointer<QProgressDialog>> &panelsUnderWay()
{
    static QList<QPointer<QProgressDialog>> panels;
    return panels;
}

// A busy bar that comes up only once the work has taken a moment, and stays
// until the work says it is over. It stands over the window that has the
// keyboard, which may close and go while the work runs (the windows answer
// meanwhile) and take the panel with it: the panel is held weakly, and
// goes at the end only if it is still there.
class WorkPanel {
public:
    explicit WorkPanel(QWidget *over, const QString &label) : m_panel(new QProgressDialog(over))
    {
        m_panel->setWindowTitle(QApplication::applicationDisplayName());
        m_panel->setLabelText(label);
        m_panel->setRange(0, 0);
        // Not modal to Qt, though it stands for a modal panel: Qt drops
        // every key sent to a window under a modal one, and under X the
        // keyboard stays with the window beneath until the window manager
        // hands it to the panel, so a key typed as the panel shows would be
        // lost. The panel's own filter (KeysTypedMeanwhile) keeps the other
        // windows from input instead, and takes their keys in order.
        m_panel->setWindowModality(Qt::NonModal);
        m_panel->setAutoClose(false);
        m_panel->setAutoReset(false);
        // The panel is shown here, never by the dialog's own timer: a
        // window shown closes every pop-up open (a menu, a list under a
        // field), and one the user has open stays usable while the work
        // runs. The panel waits until it is closed; what the work changes
        // closes it only where the objects it shows go.
        m_panel->setMinimumDuration(std::numeric_limits<int>::max());
        auto *showing = new QTimer(m_panel);
        showing->setInterval(StoreWorkShowLookMs);
        QElapsedTimer started;
        started.start();
        QObject::connect(showing, &QTimer::timeout, m_panel, [panel = m_panel.data(), showing, started] {
            if (started.elapsed() < StoreWorkPanelDelayMs || QApplication::activePopupWidget())
                return;
            showing->stop();
            if (!panel->isVisible())
                panel->show();
        });
        showing->start();
        panelsUnderWay().append(m_panel);
    }
    ~WorkPanel()
    {
        panelsUnderWay().removeAll(m_panel);
        delete m_panel.data();
    }
    WorkPanel(const WorkPanel &) = delete;
    WorkPanel &operator=(const WorkPanel &) = delete;
    // None once it went with its window.
    QProgressDialog *get() const { return m_panel.data(); }

private:
    QPointer<QProgressDialog> m_panel;
};

// Keys typed while a panel holds the keyboard belong to the window under it,
// where the user was typing: the panel takes them (it has nothing to type
// in, and Escape would put it away with the work under way), and once the
// work is over and the window shows what it read, they go to whatever then
// has the keyboard, in the order typed. Every panel of the store's work
// takes them so, the work's and the wait's alike; only a wait's Cancel
// keeps its own key, Escape.
struct KeysMeanwhile {
    std::deque<std::unique_ptr<QKeyEvent>> keys;
    QPointer<QWidget> window;
    int holds = 0;
};

KeysMeanwhile &keysMeanwhile()
{
    static KeysMeanwhile kept;
    return kept;
}

void handOnKeys()
{
    KeysMeanwhile &kept = keysMeanwhile();
    while (kept.holds == 0 && !kept.keys.empty()) {
        const std::unique_ptr<QKeyEvent> key = std::move(kept.keys.front());
        kept.keys.pop_front();
        QWidget *target = QApplication::focusWidget();
        if (!target && kept.window)
            target = kept.window->focusWidget() ? kept.window->focusWidget() : kept.window.data();
        if (!target) {
            kept.keys.clear();
            return;
        }
        QCoreApplication::sendEvent(target, key.get());
    }
}

class KeysTypedMeanwhile : public QObject {
public:
    KeysTypedMeanwhile(QWidget *panel, QWidget *window, bool escapeCancels)
        : m_panel(panel), m_escapeCancels(escapeCancels)
    {
        keysMeanwhile().window = window;
        qApp->installEventFilter(this);
    }
    ~KeysTypedMeanwhile() override
    {
        qApp->removeEventFilter(this);
        // After the work's caller has filled the window again, unless it
        // holds them until then (see StoreWorkPanel::holdKeysTypedMeanwhile).
        if (!keysMeanwhile().keys.empty())
            QTimer::singleShot(0, qApp, [] { handOnKeys(); });
    }
    KeysTypedMeanwhile(const KeysTypedMeanwhile &) = delete;
    KeysTypedMeanwhile &operator=(const KeysTypedMeanwhile &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_panel || !event->spontaneous())
            return false;
        QWindow *window = topWindowOf(watched);
        if (!window)
            return false;
        const QEvent::Type type = event->type();
        const bool key =
            type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
        if (window == m_panel->windowHandle()) {
            if (!key)
                return false;
            if (m_escapeCancels && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                return false;
            return takeKey(event);
        }
        // The other windows are under the panel once it shows, but for
        // pop-ups (a menu open stays usable) and tips.
        if (!m_panel->isVisible() || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
            return false;
        // A modal window that came up while the work runs (an alert, a
        // repair's panel) stands over ours and is the user's to answer:
        // Qt keeps the rest from input meanwhile.
        if (QGuiApplication::modalWindow())
            return false;
        if (key) {
            // Escape typed before the panel has the keyboard cancels a
            // wait as it would once the panel has it.
            if (m_escapeCancels && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                event->accept();
                if (type == QEvent::KeyPress) {
                    if (auto *progress = qobject_cast<QProgressDialog *>(m_panel.data()))
                        progress->reject();
                }
                return true;
            }
            return takeKey(event);
        }
        if (blockedInput(type)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    static QWindow *topWindowOf(QObject *watched)
    {
        QWindow *window = nullptr;
        if (auto *widget = qobject_cast<QWidget *>(watched))
            window = widget->window()->windowHandle();
        else
            window = qobject_cast<QWindow *>(watched);
        while (window && window->parent())
            window = window->parent();
        return window;
    }

    static bool blockedInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        // The window manager's close button of a window under the panel.
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    // Taken here, a key goes no further (to the window it was typed to, or
    // the panel's parents).
    static bool takeKey(QEvent *event)
    {
        if (event->type() != QEvent::ShortcutOverride)
            keysMeanwhile().keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(event)->clone()));
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_panel;
    bool m_escapeCancels = false;
};

} // namespace

void StoreWorkPanel::holdKeysTypedMeanwhile()
{
    ++keysMeanwhile().holds;
}

void StoreWorkPanel::handOnKeysTypedMeanwhile()
{
    KeysMeanwhile &kept = keysMeanwhile();
    if (kept.holds > 0)
        --kept.holds;
    handOnKeys();
}

QWidget *StoreWorkPanel::shownPanel()
{
    const QList<QPointer<QProgressDialog>> &panels = panelsUnderWay();
    for (auto it = panels.crbegin(); it != panels.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return it->data();
    }
    return nullptr;
}

void StoreWorkPanel::setWorkGateForTesting(std::function<void()> gate)
{
    storeWorkGate() = std::move(gate);
}

bool StoreWorkPanel::run(const QString &label, const std::function<bool(const Progress &progress)> &work)
{
    auto shared = std::make_shared<StoreWorkShared>();
    // Without an application there is no window to keep answering.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (const std::function<void()> &gate = storeWorkGate())
            gate();
        return work([shared](double done) { shared->permille = int(std::clamp(done, 0.0, 1.0) * 1000); });
    }
    // Declared before the panel, so the keyboard goes back once it is gone.
    const KeyWindowKeeper keeper;
    const WorkPanel panel(keeper.window(), label);
    // The work cannot be stopped halfway: what it checks is written already.
    panel.get()->setCancelButton(nullptr);
    const KeysTypedMeanwhile keys(panel.get(), keeper.window(), false);

    QEventLoop loop;
    QThread *worker = QThread::create([shared, work, gate = storeWorkGate()] {
        if (gate)
            gate();
        shared->result =
            work([shared](double done) { shared->permille = int(std::clamp(done, 0.0, 1.0) * 1000); });
    });
    worker->setObjectName(QStringLiteral("StoreWork"));
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, panel.get(), [bar = panel.get(), shared] {
        // A busy bar moves by itself once shown (the panel's own timer
        // shows it once the delay is past); a bar of the work's own goes
        // where the work says.
        const int done = shared->permille.load();
        if (done <= 0)
            return;
        if (bar->maximum() == 0)
            bar->setRange(0, 1000);
        bar->setValue(done);
    });
    panel.get()->setValue(0);
    tick.start();
    worker->start();
    // The window keeps drawing until the thread is done.
    loop.exec();
    worker->wait();
    delete worker;
    tick.stop();
    if (QProgressDialog *shown = panel.get())
        shown->hide();
    return shared->result;
}

bool StoreWorkPanel::waitFor(const QString &label, const std::function<bool()> &tryAgain, int limitMs)
{
    if (tryAgain())
        return true;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QElapsedTimer waited;
        waited.start();
        // Without a window there is no Cancel: a wait without a limit of
        // its own takes the default one.
        const int limit = limitMs >= 0 ? limitMs : DefaultUnwatchedLimitMs;
        while (waited.elapsed() < limit) {
            QThread::msleep(StoreWorkRetryMs);
            if (tryAgain())
                return true;
        }
        return false;
    }
    const KeyWindowKeeper keeper;
    const WorkPanel panel(keeper.window(), label);
    const KeysTypedMeanwhile keys(panel.get(), keeper.window(), true);
    QEventLoop loop;
    bool answered = false;
    // Cancel is the user's last word: a wait of another document's that
    // runs its own loop inside this one (or a tick already queued) lets
    // this one's loop end only later, and an answer that comes meanwhile
    // is no answer to a wait the user gave up.
    bool cancelled = false;
    QElapsedTimer waited;
    waited.start();
    QTimer retry;
    retry.setInterval(StoreWorkRetryMs);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        // Asked no more once answered or cancelled: the loop ends when the
        // one inside it does, and the outcome holds until then.
        if (answered || cancelled)
            return;
        if (tryAgain()) {
            answered = true;
            retry.stop();
            loop.quit();
        } else if (limitMs >= 0 && waited.elapsed() >= limitMs) {
            retry.stop();
            loop.quit();
        }
    });
    const auto cancel = [&] {
        if (answered)
            return;
        cancelled = true;
        retry.stop();
        loop.quit();
    };
    QObject::connect(panel.get(), &QProgressDialog::canceled, &loop, cancel);
    // Escape reaches the panel itself where its Cancel button's shortcut
    // does not (the panel not yet the active window): the panel puts itself
    // away, and the wait is given up as by Cancel, never left running
    // behind no panel.
    QObject::connect(panel.get(), &QDialog::rejected, &loop, cancel);
    panel.get()->setValue(0);
    retry.start();
    loop.exec();
    retry.stop();
    if (QProgressDialog *shown = panel.get())
        shown->hide();
    return answered && !cancelled;
}

} // namespace platform
