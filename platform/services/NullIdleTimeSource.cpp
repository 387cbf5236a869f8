#include "platform/services/NullIdleTimeSource.h"
