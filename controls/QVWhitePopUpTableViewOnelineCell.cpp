/*
 * Makes a one-line text cell; copy() builds a new one from the text, then has copySettingsTo()
 * pass on the settings.
 */
#include "controls/QVWhitePopUpTableViewOnelineCell.h"

QVWhitePopUpTableViewOnelineCell::QVWhitePopUpTableViewOnelineCell(const QString &text)
    : QVWhitePopUpTableViewCell(text)
{
}

QVWhitePopUpTableViewOnelineCell::~QVWhitePopUpTableViewOnelineCell() = default;

QVWhitePopUpTableViewCell *QVWhitePopUpTableViewOnelineCell::copy() const
{
    auto *cell = new QVWhitePopUpTableViewOnelineCell(stringValue());
    copySettingsTo(cell);
    return cell;
}
