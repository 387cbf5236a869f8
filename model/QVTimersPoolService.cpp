/*
 * Holds the pool interface's out-of-line destructor, which anchors its vtable here.
 */
#include "model/QVTimersPoolService.h"

QVTimersPoolService::~QVTimersPoolService() = default;
