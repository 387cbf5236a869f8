#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>

// The members of a store answer, or of a relationship, that are of one
// entity class, in their order; the others are left out. Also sorts such a
// list the way the store sorts its answers.
class QVTypedObjects {
public:
    QVTypedObjects() = delete;

    template <typename T>
    static QList<T *> of(const platform::ObjectList &objects)
    {
        QList<T *> result;
        result.reserve(objects.size());
        for (platform::ManagedObject *object : objects) {
            if (auto *member = dynamic_cast<T *>(object))
                result.append(member);
        }
        return result;
    }

    template <typename T>
    static QList<T *> related(const platform::ManagedObject *owner, const QString &key)
    {
        return of<T>(owner->relatedObjects(key));
    }

    template <typename T>
    static QList<T *> sorted(const QList<T *> &objects, const QList<platform::SortDescriptor> &descriptors)
    {
        platform::ObjectList list;
        list.reserve(objects.size());
        for (T *object : objects)
            list.append(object);
        platform::SortDescriptor::sortObjects(list, descriptors);
        return of<T>(list);
    }
};
