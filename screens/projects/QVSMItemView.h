#pragma once

#include "screens/projects/QVSMRowView.h"

#include <QPointer>
#include <QString>
#include <memory>

class ZVActionList;

// A plain one-line row of the menu-bar timer menu ("New Timer", "First of
// All, You Should Add a Project"). While enabled it shows the hover fill and
// tells its click list; a disabled row shows grey text further left and
// ignores clicks. Always 22 points high.
class QVSMItemView : public QVSMRowView {
    Q_OBJECT
public:
    static constexpr double RowHeight = 22;

    explicit QVSMItemView(const QRectF &frame = QRectF(0, 0, 260, 22));
    ~QVSMItemView() override;

    void drawRect(const QRectF &dirtyRect) override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    // Where the text starts: 42, or 21 while disabled.
    double textX() const { return m_disabled ? 21 : 42; }
    ZVActionList *mouseClickActions() const { return m_mouseClickActions.get(); }

    // A click on the row, as the mouse-up delivers it.
    void click();
    // Return on the row the menu's arrows reached clicks it.
    bool canBePressed() const override { return !m_disabled; }
    bool performPress() override;
    static QVSMItemView *mouseEnteredItemView();
    static void setMouseEnteredItemView(QVSMItemView *row);
    static void resetMouseEnteredItemView();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    QString m_text;
    bool m_disabled = false;
    std::unique_ptr<ZVActionList> m_mouseClickActions;
};
