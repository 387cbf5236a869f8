/*
 * Swaps the loaded font for Myriad Pro Regular; a size of 12.5 becomes 12.
 */
#include "kit/FHMyriadProTextField.h"

#include "kit/ZVFonts.h"

void FHMyriadProTextField::awakeFromNib()
{
    setFont(ZVFonts::myriadProRegularWithSize(int(font().pointSize())));
}
