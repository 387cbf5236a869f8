/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "screens/projects/QVStatusItemHost.h"

QVStatusItemHost::~QVStatusItemHost() = default;
