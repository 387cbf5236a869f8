/*
 * A test that derives from TemplateTest gets a new store in a temporary folder, a context on it
 * and one settings object. SetUp also registers a lookup that leads from that context to the fake
 * document, and so to the settings. The helpers insert templates, pages and elements into the same
 * context, which is why they work only between SetUp and TearDown. TearDown takes the lookups away
 * first and then lets go of the context and the store, in that order.
 */
#pragma once

// A store whose template entities are made by the template classes, with a
// settings entity for the tax switch and invoices that point to templates,
// and a fake document that the entities find through the model services.

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateClasses.h"

#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace templatetest {

// The model is built by the first call and then shared by every later one, as the static is
// initialised once per process. Tests therefore share one description but not their data, and
// nothing may change it afterwards, which the const pointer enforces.
inline std::shared_ptr<const platform::Model> templateModel()
{
    using platform::AttributeType;
    using platform::DeleteRule;
    static const std::shared_ptr<const platform::Model> shared = [] {
        auto m = std::make_shared<platform::Model>(QStringLiteral("TemplateTest_1"));
        // Gives the function that makes objects of the right class for an entity name. The
        // dynamic_casts in the fixture below depend on it: an entity added without it would not
        // yield the template classes.
        const auto f = &FHTemplateClasses::factoryForEntityName;
        {
            auto &e = m->addEntity(QStringLiteral("InvoiceTemplate"), f(QStringLiteral("InvoiceTemplate")));
            e.addAttribute(QStringLiteral("name"), AttributeType::String);
            e.addAttribute(QStringLiteral("creationDate"), AttributeType::Date);
            e.addAttribute(QStringLiteral("size"), AttributeType::String);
            e.addAttribute(QStringLiteral("positions"), AttributeType::String);
            e.addAttribute(QStringLiteral("backgroundType"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("backgroundColor"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("backgroundColor2"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("backgroundGradientAngle"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("backgroundImage"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("backgroundImageType"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("previewImageData"), AttributeType::Binary);
            // Both ends of a link are declared, each naming the other as its inverse: pages here
            // and template in the page entity. The cascade starts here and runs on through
            // elements to columns and rows, so deleting a template takes its whole tree along.
            e.addRelationship(QStringLiteral("pages"), QStringLiteral("InvoiceTemplatePage"), true,
                              QStringLiteral("template"), DeleteRule::Cascade);
            // No delete rule is passed, unlike for the pages, so invoices are not part of the
            // cascade that this model spells out.
            e.addRelationship(QStringLiteral("invoices"), QStringLiteral("Invoice"), true, QStringLiteral("template"));
        }
        {
            auto &e = m->addEntity(QStringLiteral("InvoiceTemplatePage"), f(QStringLiteral("InvoiceTemplatePage")));
            e.addAttribute(QStringLiteral("tag"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("previewImageData"), AttributeType::Binary);
            e.addRelationship(QStringLiteral("template"), QStringLiteral("InvoiceTemplate"), false, QStringLiteral("pages"));
            e.addRelationship(QStringLiteral("elements"), QStringLiteral("InvoiceElement"), true, QStringLiteral("page"),
                              DeleteRule::Cascade);
        }
        {
            auto &e = m->addEntity(QStringLiteral("InvoiceElement"), f(QStringLiteral("InvoiceElement")));
            e.addAttribute(QStringLiteral("type"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("frame"), AttributeType::String);
            e.addAttribute(QStringLiteral("orderNr"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("isHidden"), AttributeType::Boolean);
            e.addAttribute(QStringLiteral("style"), AttributeType::Integer32);
            e.addAttribute(QStringLiteral("text"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("textAttributes"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("color"), AttributeType::Binary);
            e.addAttribute(QStringLiteral("image"), AttributeType::Binary);
            e.addRelationship(QStringLiteral("page"), QStringLiteral("InvoiceTemplatePage"), false, QStringLiteral("elements"));
            e.addRelationship(QStringLiteral("columns"), QStringLiteral("InvoiceTemplateColumn"), true,
                              QStringLiteral("element"), DeleteRule::Cascade);
            // Rows and columns are objects of the same entity. The column's element relationship
            // is the inverse of columns only, so a row is reached from its element through rows
            // and not the other way round.
            e.addRelationship(QStringLiteral("rows"), QStringLiteral("InvoiceTemplateColumn"), true, QString(),
                              DeleteRule::Cascade);
        }
        {
            auto &e = m->addEntity(QStringLiteral("InvoiceTemplateColumn"), f(QStringLiteral("InvoiceTemplateColumn")));
            e.addAttribute(QStringLiteral("colID"), AttributeType::String);
            e.addAttribute(QStringLiteral("name"), AttributeType::String);
            e.addAttribute(QStringLiteral("nr"), AttributeType::Integer32);
            // A column inserted without a value for this key counts as visible.
            e.addAttribute(QStringLiteral("visible"), AttributeType::Boolean).setDefaultValue(true);
            e.addAttribute(QStringLiteral("width"), AttributeType::Float);
            e.addAttribute(QStringLiteral("textAttributes"), AttributeType::Binary);
            e.addRelationship(QStringLiteral("element"), QStringLiteral("InvoiceElement"), false, QStringLiteral("columns"));
        }
        {
            // Invoices get no factory, because the tests need them only as something that points
            // to a template.
            auto &e = m->addEntity(QStringLiteral("Invoice"));
            e.addAttribute(QStringLiteral("identification"), AttributeType::String);
            e.addRelationship(QStringLiteral("template"), QStringLiteral("InvoiceTemplate"), false, QStringLiteral("invoices"));
        }
        {
            // The cast sets the return type of the lambda to the base class pointer. SetUp casts
            // the object back to QVPreferences, which works only because this function makes one.
            auto &e = m->addEntity(QStringLiteral("Preferences"),
                                   [] { return static_cast<platform::ManagedObject *>(new QVPreferences); });
            e.addAttribute(QStringLiteral("properties"), AttributeType::Binary);
            // Taxes are on unless a test calls setTaxes(false).
            e.addAttribute(QStringLiteral("taxesEnabled"), AttributeType::Boolean).setDefaultValue(true);
        }
        // This has to follow the last entity, since relationships name their targets by text and
        // some targets are added later: InvoiceTemplate refers to Invoice, which comes near the
        // end.
        m->finalize();
        return std::shared_ptr<const platform::Model>(std::move(m));
    }();
    return shared;
}

// Stands in for the document and answers only the question for the settings, with whatever pointer
// the fixture has put there.
class FakeDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return settings; }
    // Null until SetUp has inserted the settings object. The object belongs to the context's
    // store, so the pointer is of no use once the context is gone.
    QVPreferences *settings = nullptr;
};

// Counts the posts of one notification and remembers their senders.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const QString &name)
    {
        // The observer keeps the address of this recorder, so a recorder must stay where it was
        // made for as long as it listens.
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const platform::Notification &n) { senders.append(n.sender); });
    }
    // The notification centre outlives the recorder. Without this step a later post would call the
    // lambda with a pointer to a destroyed object.
    ~NotificationRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    // One entry per post, in order of arrival, so the size is the count and a sender that posts
    // twice appears twice. The pointers are for comparing; the objects behind them may be gone.
    QList<const void *> senders;

private:
    platform::NotificationCenter::Token m_token = 0;
};

class TemplateTest : public ::testing::Test {
protected:
    // A failed ASSERT ends only this method. GoogleTest then skips the test body but still runs
    // TearDown, which copes with a context or store that is still null.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::StoreError error;
        store = platform::PersistentStore::open(m_dir.filePath(QStringLiteral("t.qvdb")), templateModel(), &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        document.settings = dynamic_cast<QVPreferences *>(context->insertNewObjectForEntityForName(QStringLiteral("Preferences")));
        // Only this fixture's context finds the document; any other gets null. The lambda holds
        // the fixture's address, so TearDown has to remove it before the fixture goes.
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &document : nullptr;
        });
    }

    void TearDown() override
    {
        QVModelServices::setDocumentLookup({});
        // SetUp does not set this lookup, but a test may. Clearing it here keeps one test's paper
        // size from reaching the next.
        FHInvoiceTemplateClass::setPaperSizeLookup({});
        // The context was created on the store, so it goes first.
        context.reset();
        store.reset();
    }

    void setTaxes(bool enabled) { document.settings->setTaxesEnabled(enabled); }

    FHInvoiceTemplateClass *newTemplate()
    {
        auto *t = dynamic_cast<FHInvoiceTemplateClass *>(
            context->insertNewObjectForEntityForName(FHInvoiceTemplateClass::EntityName));
        // ASSERT works only in functions that return void, so a failure is recorded here and the
        // null pointer still goes back to the caller.
        EXPECT_NE(t, nullptr);
        return t;
    }

    // A template with pages of the given tags.
    FHInvoiceTemplateClass *templateWithTags(std::initializer_list<int> tags)
    {
        FHInvoiceTemplateClass *t = newTemplate();
        for (int tag : tags) {
            auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(
                context->insertNewObjectForEntityForName(FHInvoiceTemplatePageClass::EntityName));
            page->setTag(tag);
            // The link is set from the page's side; the model names pages as the inverse.
            page->setRelatedObject(t, QStringLiteral("template"));
        }
        // Inserts and links are processed before the template is handed out, so a test starts with
        // none of them pending. Nothing is saved.
        context->processPendingChanges();
        return t;
    }

    // Keeps the order of getSortedPages, so a test can check the sorting against a plain list of
    // numbers.
    static QList<qint64> tags(const FHInvoiceTemplateClass *t)
    {
        QList<qint64> result;
        for (const FHInvoiceTemplatePageClass *page : t->getSortedPages())
            result << page->tag();
        return result;
    }

    // The element sits on the only page of a new template. That page must exist, since first() may
    // not be called on an empty list. The type is set after the page has made the element.
    FHInvoiceElementClass *newElement(int type)
    {
        FHInvoiceTemplateClass *t = templateWithTags({0});
        FHInvoiceElementClass *element = t->getSortedPages().first()->newElement();
        element->setType(type);
        return element;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // store and the context that use it.
    QTemporaryDir m_dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    FakeDocument document;
};

} // namespace templatetest
