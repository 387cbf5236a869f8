#pragma once

// A copy of the sample document, opened in its window: what the pictures of
// the screens are taken of.

#include "tests/app/QVDocumentTestFixture.h"

#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include <QFile>

class SampleDocumentFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        const QString stock = FHStockTemplates::storePath(FHStockTemplates::SampleStoreName);
        ASSERT_FALSE(stock.isEmpty()) << "the build makes the sample (target billwright_stock_stores)";
        const QString copy = dir.filePath(QStringLiteral("Sample.qvdb"));
        ASSERT_TRUE(QFile::copy(stock, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        document = open(copy);
        ASSERT_NE(document, nullptr);
    }

    QVDocument *document = nullptr;
};
