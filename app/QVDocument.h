#pragma once

#include "platform/ui/Document.h"

// The invoicing document: one store file of the document model. Its window,
// screens and background services join it as the shell grows; for now it is
// the platform document over the document model.
class QVDocument : public platform::Document {
    Q_OBJECT
public:
    explicit QVDocument(QObject *parent = nullptr);
    ~QVDocument() override;
};
