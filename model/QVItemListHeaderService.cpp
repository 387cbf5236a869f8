/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "model/QVItemListHeaderService.h"

QVItemListHeaderService::~QVItemListHeaderService() = default;
