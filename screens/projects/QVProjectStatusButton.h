#pragma once

#include "controls/QVBluePopUp.h"

// The status pop-up of the project header: Draft, Active and Closed, with the
// bulb of the chosen status drawn into the button's background 10 points from
// its left edge. The status read back follows the selected entry, so a value
// outside 1 to 3 reads back as Draft.
class QVProjectStatusButton : public QVBluePopUp {
    Q_OBJECT
public:
    explicit QVProjectStatusButton(const QRectF &frame = QRectF());
    ~QVProjectStatusButton() override;

    // 2 selects Active, 3 Closed, anything else Draft.
    void setStatus(qint64 status);
    // From the selected entry: Active 2, Closed 3, otherwise 1.
    qint64 status() const;
    // The bulb picture of a status.
    static QString bulbImageName(qint64 status);

    void updateImages() override;
    // The bulb is drawn before the listeners hear of the pick.
    void itemChanged(QObject *item) override;

private:
    qint64 m_status = 1;
};
