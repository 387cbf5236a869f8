/*
 * Lays out a modal question panel and turns the button clicked into a number. The constructor
 * builds the views with provisional heights and titles; setMessage and setButtonsTitles fill them,
 * and updateHeight stacks the line and the buttons under the fitted text. show() clears the code
 * and enters the modal loop; confirmButtonClicked stores the answer, stops the loop and tells the
 * listeners on clickActions, who can read confirmWindowCode.
 */
#include "controls/QVConfirmWindow.h"

#include <QPointer>

#include "controls/QVPopUpWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVPopUpWindowLine.h"
#include "controls/QVTextView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVView.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"

QVConfirmWindow::QVConfirmWindow() : m_clickActions(std::make_unique<ZVActionList>())
{
    m_popUpWindow = std::make_unique<QVPopUpWindow>(QSizeF(panelWidth, 120));
    m_popUpWindow->setMovableByWindowBackground(true);
    m_popUpWindow->setDelegate(this);
    ZVView *content = m_popUpWindow->documentView();

    m_messageField = new QVTextView(QRectF(18, 30, 320, 60));
    m_messageField->setEditable(false);
    m_messageField->setSelectable(false);
    m_messageField->setFont(ZVFonts::myriadProRegularWithSize(12));
    m_messageField->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
    m_messageField->setShadowColor(platform::Color::deviceWhite(1, 1));
    m_messageField->setVerticallyResizable(true);
    m_messageField->setHorizontallyResizable(false);
    m_messageField->setDrawsBackground(false);
    content->addSubview(m_messageField);

    m_lineView = new QVPopUpWindowLine(QRectF(8, 65, panelWidth - 16, 2));
    content->addSubview(m_lineView);

    // The first button ends at 276 + 64 = 340, 20 short of the panel's right edge, as the third
    // starts 20 from the left; the second ends at 265, 11 before the first. The y of 75 lasts only
    // until updateHeight runs.
    const auto makeButton = [this, content](double x, const char *title) {
        auto *button = new QVPopUpWindowButton(QRectF(x, 75, 64, 21));
        button->setAutoresizingMask(platform::View::MaxXMargin);
        button->label()->setText(platform::localized(QString::fromLatin1(title)));
        button->clickActions()->addTarget(this, &QVConfirmWindow::confirmButtonClicked);
        content->addSubview(button);
        return button;
    };
    m_option1Button = makeButton(276, "Option 1");
    m_option2Button = makeButton(201, "Option 2");
    m_option3Button = makeButton(20, "Option 3");
}

QVConfirmWindow::~QVConfirmWindow()
{
    // The panel is a member and outlives this body, so it must not keep a delegate that is half
    // destroyed.
    if (m_popUpWindow)
        m_popUpWindow->setDelegate(nullptr);
}

void QVConfirmWindow::updateHeight()
{
    m_messageField->sizeToFit();
    const QRectF message = m_messageField->frame();
    QRectF line = m_lineView->frame();
    line.moveTop(message.y() + message.height() + 10);
    m_lineView->setFrame(line);
    const double buttonsY = line.y() + line.height() + 6;
    for (QVPopUpWindowButton *button : {m_option1Button, m_option2Button, m_option3Button}) {
        QRectF f = button->frame();
        f.moveTop(buttonsY);
        button->setFrame(f);
    }
    // The panel keeps its place on the screen; show() centres it afterwards.
    QRectF panel = m_popUpWindow->frame();
    panel.setHeight(buttonsY + m_option3Button->frame().height() + 6 + 8);
    m_popUpWindow->setFrame(panel);
    m_popUpWindow->display();
}

void QVConfirmWindow::show(QObject *)
{
    // Centring needs the final height, so the fit comes first. The code is cleared before the loop
    // starts, so an earlier answer cannot pass for this one.
    updateHeight();
    m_popUpWindow->moveToCenter();
    m_confirmWindowCode = 0;
    platform::Application::shared()->runModalForWindow(m_popUpWindow.get());
}

void QVConfirmWindow::setMessage(const QString &message)
{
    m_messageField->setText(message);
    updateHeight();
}

void QVConfirmWindow::setButtonsTitles(const QVariantMap &titles)
{
    const std::pair<const char *, QVPopUpWindowButton *> buttons[] = {
        {"option1", m_option1Button}, {"option2", m_option2Button}, {"option3", m_option3Button}};
    for (const auto &[key, button] : buttons) {
        // Hidden first, so that no button lingers from an earlier question: with "option1" as
        // "Yes" and "option3" as the number 3, only the first button shows.
        button->setHidden(true);
        const QVariant value = titles.value(QString::fromLatin1(key));
        if (value.typeId() == QMetaType::QString) {
            button->setHidden(false);
            button->label()->setText(value.toString());
        }
    }
}

void QVConfirmWindow::confirmButtonClicked(QObject *sender)
{
    if (sender && sender == m_option1Button)
        m_confirmWindowCode = 1;
    else if (sender && sender == m_option2Button)
        m_confirmWindowCode = 2;
    else if (sender && sender == m_option3Button)
        m_confirmWindowCode = 3;
    else
        m_confirmWindowCode = 0;
    // Listeners are told last: by then the code is stored, the loop has been told to stop and the
    // panel is ordered out.
    platform::Application::shared()->stopModal();
    m_popUpWindow->orderOut();
    m_clickActions->inform(this);
}

// Refusing the close keeps the modal loop from being left without a window to answer in.
bool QVConfirmWindow::windowShouldClose(platform::Window *)
{
    return false;
}
