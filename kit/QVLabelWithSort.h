#pragma once

#include <memory>

#include "kit/QVLabel.h"

// A title label that can show a sort arrow, reverses its direction on a click
// and reports presses, releases and sort changes.
class QVLabelWithSort : public QVLabel {
    Q_OBJECT
public:
    explicit QVLabelWithSort(const QRectF &frame = QRectF());
    ~QVLabelWithSort() override;

    void setAsc(bool asc);
    void setHasSort(bool hasSort);
    void setSortVisible(bool visible);
    void setRightInset(double inset);
    void setLeftInset(double inset);
    void mouseDragged(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    bool asc() const { return m_asc; }
    bool isSortVisible() const { return m_sortVisible; }
    bool hasSort() const { return m_hasSort; }
    double leftInset() const { return m_leftInset; }
    double rightInset() const { return m_rightInset; }
    ZVActionList *mouseDownActions() const { return m_mouseDownActions.get(); }
    ZVActionList *mouseUpActions() const { return m_mouseUpActions.get(); }
    ZVActionList *sortChangedAction() const { return m_sortChangedAction.get(); }

    // The rectangle the text is drawn in (after the insets and the arrow).
    QRectF textRect() const;

protected:
    bool _mouseDragged = false;

private:
    void initialize();

    bool m_asc = true;
    bool m_sortVisible = false;
    bool m_hasSort = false;
    double m_leftInset = 0;
    double m_rightInset = 0;
    std::unique_ptr<ZVActionList> m_mouseDownActions;
    std::unique_ptr<ZVActionList> m_mouseUpActions;
    std::unique_ptr<ZVActionList> m_sortChangedAction;
};
