#include "model/QVDocumentService.h"

QVDocumentService::~QVDocumentService() = default;
