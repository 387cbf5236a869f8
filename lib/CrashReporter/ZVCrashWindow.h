#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/Window.h"

class QAbstractScrollArea;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QParallelAnimationGroup;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;
class ZVCrashReporter;

// The window that asks whether the crash logs of earlier runs are sent: a
// headline that the application quit unexpectedly, what a report is for, a
// disclosure triangle that opens the area for the user's e-mail address and
// description, and Send and Don't Send.
//
// Its content is 500 wide and 200 high with the area closed, 400 with it
// open; the window grows and shrinks at its bottom edge, so the texts at the
// top stay where they are and the buttons follow the bottom. Every text comes
// from the string table "CrashReporter".
//
// The window has no close button; a close asked for by the desktop counts as
// Don't Send.
class ZVCrashWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr double ContentWidth = 500;
    static constexpr double ClosedContentHeight = 200;
    static constexpr double ToggleStep = 200;
    // The closing fade of the comment area.
    static constexpr double AreaCloseDuration = 0.15;
    static const QString StringTable;

    // The reporter's window: titled only, asked 500 x 300 (the layout makes it
    // 500 x 200).
    ZVCrashWindow();
    // Any size asked for becomes 500 x 200.
    ZVCrashWindow(const QRectF &contentRect, unsigned styleMask);
    ~ZVCrashWindow() override;

    ZVCrashReporter *crashReporter() const;
    void setCrashReporter(ZVCrashReporter *crashReporter);

    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *dontSendButton() const { return m_dontSendButton; }
    QLabel *emailTitle() const { return m_emailTitle; }
    QLineEdit *emailField() const { return m_emailField; }
    QAbstractScrollArea *scrollView() const;
    QPlainTextEdit *textView() const { return m_textView; }
    QLabel *cautionImageView() const { return m_cautionImageView; }
    QLabel *cautionTextField() const { return m_cautionTextField; }
    QTextEdit *descriptionTextView() const { return m_descriptionTextView; }
    QToolButton *disclosureTriangle() const { return m_disclosureTriangle; }
    QLabel *disclosureTextField() const { return m_disclosureTextField; }
    QWidget *resizableView() const { return m_resizableView; }
    QLabel *cannotSendNote() const { return m_cannotSendNote; }

    // The headline with the application's name.
    void updateText();
    // The headline as set, before it is cut to its width.
    QString headline() const { return m_headline; }

    // Opens or closes the comment area at once.
    void toggleViewWithoutAnimation(QObject *sender);
    // The triangle's action: opens or closes the comment area with an
    // animation; a click while one runs is undone.
    void toogleView(QObject *sender);
    bool inAnimation() const { return m_inAnimation; }
    bool isCommentAreaOpen() const;
    double commentAreaHeight() const { return m_areaHeight; }
    double commentAreaOpacity() const;

    // Without an address to send to, Send is off and the window says that
    // reports cannot be sent yet.
    void setCanSend(bool canSend);

    // Closes the window from code (an answer was given).
    void closeWindow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void layoutControls();
    void setContentHeight(double height);
    void setAreaHeight(double height);
    void flipTriangle();
    double contentHeight() const;

    QPointer<ZVCrashReporter> m_crashReporter;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_dontSendButton = nullptr;
    QLabel *m_cautionImageView = nullptr;
    QLabel *m_cautionTextField = nullptr;
    QTextEdit *m_descriptionTextView = nullptr;
    QToolButton *m_disclosureTriangle = nullptr;
    QLabel *m_disclosureTextField = nullptr;
    QWidget *m_resizableView = nullptr;
    QGraphicsOpacityEffect *m_areaOpacity = nullptr;
    QLabel *m_emailTitle = nullptr;
    QLineEdit *m_emailField = nullptr;
    QPlainTextEdit *m_textView = nullptr;
    QLabel *m_cannotSendNote = nullptr;
    QPointer<QParallelAnimationGroup> m_animation;
    QString m_headline;
    double m_areaHeight = 0;
    bool m_inAnimation = false;
    bool m_closingFromCode = false;
};
