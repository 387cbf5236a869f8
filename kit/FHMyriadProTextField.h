#pragma once

#include "platform/ui/TextField.h"

// A caption or text from an interface file in Myriad Pro Regular, at the whole
// point size it was given.
class FHMyriadProTextField : public platform::TextField {
    Q_OBJECT
public:
    using TextField::TextField;
    void awakeFromNib();
};
