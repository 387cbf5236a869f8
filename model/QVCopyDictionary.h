#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace platform {
class AttributeDescription;
class EntityDescription;
class Model;
}

class QVObject;

// The copy dictionary: how an object travels through copy, paste, drag and
// duplication. This class writes them and checks the ones that come back
// before anything is made from them: a pasteboard or a drag may hold data of
// any program, so a dictionary is used only when its entity is one that may
// be made there, every value it carries for a declared attribute has that
// attribute's type, nested copies and link records have their shape, and its
// size stays within bounds. The data access object builds the objects.
class QVCopyDictionary {
public:
    QVCopyDictionary() = delete;

    static const QString URIRepresentationKey; // "URIRepresentation"
    static const QString EntityKey;            // "entity"
    static const QString LinkIDKey;            // "id" (in a link record)

    // Bounds of one dictionary with everything nested in it.
    static constexpr int MaxDepth = 8;
    static constexpr int MaxObjects = 200000;
    static constexpr qsizetype MaxTextLength = 1 << 20;
    static constexpr qsizetype MaxDataSize = 64 << 20;

    // The dictionary of `object`: URI, entity, every attribute of its copy
    // rules (absent values as the null value), nested copies of the owned
    // relationships and link records of the others. Changes nothing.
    static QVariantMap copyDictionaryForObject(QVObject *object);

    // The entities a copy dictionary can make.
    static const QStringList &creatableEntityNames();

    // The relationships that an object of the entity copies and links, by
    // its class's copy rules.
    static QStringList relationshipsToCopy(const platform::EntityDescription *entity);
    static QStringList relationshipsToLink(const platform::EntityDescription *entity);

    // Whether `dictionary`, with everything nested in it, may be made in a
    // document of `model`: its entity is creatable and one of `accepted`
    // (any creatable one when empty), and the checks above hold.
    static bool isAcceptable(const QVariant &dictionary, const platform::Model &model,
                             const QStringList &accepted = QStringList());

    // The value of a dictionary entry for a declared attribute: the null
    // value and a missing entry give an invalid QVariant; `ok` is false for a
    // value of the wrong type.
    static QVariant attributeValue(const QVariant &value, const platform::AttributeDescription *attribute,
                                   bool *ok);
    // Whether the value stands for "no value" (missing or the null marker).
    static bool isNull(const QVariant &value);
    // The null marker the archive stores.
    static QVariant nullValue();
};
