#pragma once

// Helpers for the field tests: a shown window with a content view, typed,
// pasted and dropped text, and a listener that notes which list told it.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStringList>

#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiTestSupport.h"

// Readable failures for rectangles.
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace controlstest {

// Notes its name in a shared log each time a list tells it, with the sender.
class Listener : public QObject {
public:
    Listener(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
    void told(QObject *sender)
    {
        m_log->append(m_name);
        senders.append(sender);
    }
    QList<QObject *> senders;

private:
    QString m_name;
    QStringList *m_log;
};

// A window with an unflipped content view (the fields' own coordinates run
// upwards, as their usual superviews' do).
struct WindowFixture {
    platform::Window *window = nullptr;
    platform::View *root = nullptr;
    QStringList log;
    std::vector<std::unique_ptr<Listener>> listeners;

    explicit WindowFixture(double width = 400, double height = 200, bool flipped = false)
    {
        window = uitest::makeWindow(width, height);
        root = flipped ? static_cast<platform::View *>(new ZVView(QRectF(0, 0, width, height)))
                       : new platform::View(QRectF(0, 0, width, height));
        window->setContentView(root);
        window->makeKeyWindow();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
    }
    ~WindowFixture() { delete window; }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    Listener *listen(const QString &name, ZVActionList *list)
    {
        listeners.push_back(std::make_unique<Listener>(name, &log));
        list->addTarget(listeners.back().get(), &Listener::told);
        return listeners.back().get();
    }

    void type(const QString &text)
    {
        for (QChar c : text)
            uitest::key(window, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        uitest::key(window, QEvent::KeyPress, key, mods, text);
        uitest::key(window, QEvent::KeyRelease, key, mods, text);
    }
    void pressReturn() { press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    void pressTab() { press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        press(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    }
    // Drops the text into the editor of the field that is being edited.
    static void drop(platform::TextField *field, const QString &text)
    {
        QLineEdit *editor = field->currentEditor();
        if (!editor)
            return;
        QMimeData data;
        data.setText(text);
        // As a real drag: Qt delivers the drop only after an accepted enter.
        const QPoint end(editor->width() - 1, 5);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &drop);
    }
    // The point of a view's local point in the window.
    static QPointF inWindow(const platform::View *view, const QPointF &point)
    {
        return view->convertPointToView(point, nullptr);
    }
};

} // namespace controlstest
