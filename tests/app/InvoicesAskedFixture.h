#pragma once

// Documents of many invoices as a test of how much a gesture asks of them
// opens them: written afresh, settled, the numbers of the file read on the
// thread that reads them as a document opens, and the counter at the first
// number, so that a new number passes over every number the document holds.
#include "tests/app/QVDocumentTestFixture.h"
#include "tests/model/InvoicesAsked.h"

#include "bench/GeneratedDocument.h"

#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "templates/FHTemplateClasses.h"

class InvoicesAskedFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        FHTemplateClasses::registerWithDocumentModel();
        invoicesasked::install();
    }

    void TearDown() override
    {
        invoicesasked::remove();
        QVDocumentFixture::TearDown();
    }

    // Opens a document of `invoices` invoices into `document`; fails the
    // test where it could not.
    void openAtFirstNumber(int invoices, QPointer<QVDocument> &document)
    {
        const QString path = dir.filePath(QStringLiteral("invoices-%1.qvdb").arg(invoices));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, invoices));
        const int readings = invoicesasked::readings().load();
        document = open(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitUntilSettled(document)) << "the document did not settle after opening";
        ASSERT_TRUE(waitUntil([readings] { return invoicesasked::readings().load() > readings; }))
            << "the numbers of the file were never read";
        ASSERT_TRUE(document);
        document->database()->disableUndoRegistration();
        document->preferences()->setNextInvoiceNumber(QStringLiteral("2020/00001"));
        document->database()->enableUndoRegistration();
    }
};
