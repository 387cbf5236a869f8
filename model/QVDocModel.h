#pragma once

#include <QString>
#include <memory>

#include "platform/store/EntityDescription.h"

namespace platform {
class Model;
}

// The document model "QVDoc": every entity of a document with its attributes,
// defaults, relationships, delete rules and named fetch requests, each entity
// made by its own class. Built once per process and shared, read-only, by
// every store and context.
class QVDocModel {
public:
    QVDocModel() = delete;

    // "QVDoc_1.3", the version that new and upgraded documents carry.
    static QString currentVersionName();

    // The current model, built on first use (thread-safe).
    static std::shared_ptr<const platform::Model> model();

    // A new, final copy of the current model.
    static std::unique_ptr<platform::Model> makeModel();

    // The classes of the template entities live above the model (templates/);
    // the application names them here at start-up. Every object made after
    // that takes the class, also in a model built before; an entity without
    // one is made as a plain stored object.
    static void setEntityFactory(const QString &entityName, platform::ObjectFactory factory);
};
