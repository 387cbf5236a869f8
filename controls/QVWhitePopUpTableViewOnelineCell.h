#pragma once

#include "controls/QVWhitePopUpTableViewCell.h"

// The text cell of the white table for rows of one line: the text at the top
// of the cell.
class QVWhitePopUpTableViewOnelineCell : public QVWhitePopUpTableViewCell {
    Q_OBJECT
public:
    explicit QVWhitePopUpTableViewOnelineCell(const QString &text = QString());
    ~QVWhitePopUpTableViewOnelineCell() override;

    double textOffset() const override { return 0; }
    QVWhitePopUpTableViewCell *copy() const override;
};
