#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class ZVButton;
class ZVLabel;

// The header row of a drop-down: a bold title at the left and a small close
// button that stays at the right edge. Counted bottom-up, as its layout was
// drawn.
class QVWhitePopUpHeader : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit QVWhitePopUpHeader(const QRectF &frame = QRectF());
    ~QVWhitePopUpHeader() override;

    void sizeToFit() override;
    void drawRect(const QRectF &) override {}

    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    ZVLabel *title() const { return m_title; }
    ZVButton *closeButton() const { return m_closeButton; }

private:
    double m_height = 0;
    ZVLabel *m_title = nullptr;
    ZVButton *m_closeButton = nullptr;
};
