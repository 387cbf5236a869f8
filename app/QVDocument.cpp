#include "app/QVDocument.h"

#include "model/QVDocModel.h"

QVDocument::QVDocument(QObject *parent) : platform::Document(QVDocModel::model(), parent) {}

QVDocument::~QVDocument() = default;
