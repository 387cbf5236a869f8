/*
 * Swaps the loaded font for Myriad Pro Semibold, cutting its size to whole points.
 */
#include "kit/FHMyriadProSemiTextField.h"

#include "kit/ZVFonts.h"

void FHMyriadProSemiTextField::awakeFromNib()
{
    setFont(ZVFonts::myriadProSemiboldWithSize(int(font().pointSize())));
}
