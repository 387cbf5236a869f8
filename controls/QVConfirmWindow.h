#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/WindowDelegate.h"

class QVPopUpWindow;
class QVPopUpWindowButton;
class QVPopUpWindowLine;
class QVTextView;

// Asks a question with up to three answers in an application-modal panel and
// reports the answer clicked as 1, 2 or 3 (0 before an answer).
//
// The message, a separator and three buttons lie in the panel's document
// view; the panel's height follows the message. The buttons stand in fixed
// slots: the first answer rightmost, the second left of it, the third alone
// at the left edge; an answer not offered leaves its slot empty. Only a click
// on an offered answer ends the question: the panel has no close box and no
// key of its own (Escape, Return and the desktop's close do nothing).
class QVConfirmWindow : public QObject, public platform::WindowDelegate {
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;

    QVConfirmWindow();
    ~QVConfirmWindow() override;

    // Fits the message, places the line and the buttons under it and sizes the
    // panel: h + 80 high for a message h high.
    void updateHeight();
    // Fits and centres the panel and runs it modally until an answer is clicked.
    void show(QObject *sender = nullptr);
    void setMessage(const QString &message);
    // "option1", "option2" and "option3": a string shows the button with that
    // title; a missing key or a value of another kind hides it.
    void setButtonsTitles(const QVariantMap &titles);
    void confirmButtonClicked(QObject *sender);

    QVPopUpWindow *popUpWindow() const { return m_popUpWindow.get(); }
    QVTextView *messageField() const { return m_messageField; }
    QVPopUpWindowLine *lineView() const { return m_lineView; }
    QVPopUpWindowButton *option1Button() const { return m_option1Button; }
    QVPopUpWindowButton *option2Button() const { return m_option2Button; }
    QVPopUpWindowButton *option3Button() const { return m_option3Button; }
    std::uint64_t confirmWindowCode() const { return m_confirmWindowCode; }
    ZVActionList *clickActions() const { return m_clickActions.get(); }

    bool windowShouldClose(platform::Window *window) override;

private:
    std::unique_ptr<QVPopUpWindow> m_popUpWindow;
    QVTextView *m_messageField = nullptr;
    QVPopUpWindowLine *m_lineView = nullptr;
    QVPopUpWindowButton *m_option1Button = nullptr;
    QVPopUpWindowButton *m_option2Button = nullptr;
    QVPopUpWindowButton *m_option3Button = nullptr;
    std::uint64_t m_confirmWindowCode = 0;
    std::unique_ptr<ZVActionList> m_clickActions;
};
