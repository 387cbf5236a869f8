/*
 * Fills in an error if given somewhere to put it and returns false, so a failing function can
 * return the call directly.
 */
#include "platform/store/StoreError.h"

namespace platform {

bool StoreError::report(StoreError *out, Code code, const QString &message)
{
    if (out)
        *out = StoreError(code, message);
    return false;
}

} // namespace platform
