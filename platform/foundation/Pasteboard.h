#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QMimeData;
class QObject;

namespace platform {

// Named data for a drag or a copy, carried between views, windows and running
// copies of the program as MIME data.
//
// Each type name of ours travels as a MIME type of its own:
// "QVPasteboardInvoiceItemsDragType" is "application/x-qv-invoice-items",
// and any other name made of letters, digits, '.', '-' and '_' is
// "application/x-qv-name." followed by the name. The bytes under a type are
// whatever the writer put there; values written with setArchivedValue are our
// archive format (platform::Archive) and are read back with its strict
// decoder, so data from another program can never name what gets built.
//
// A pasteboard either owns new data (made empty, filled, and handed to a drag
// with takeMimeData) or reads data it does not own (a drop).
class Pasteboard {
public:
    // What a drag may do or did; the numbers are the other platform's.
    enum DragOperation : unsigned {
        DragOperationNone = 0,
        DragOperationCopy = 1,
        DragOperationLink = 2,
        DragOperationGeneric = 4,
        DragOperationPrivate = 8,
        DragOperationMove = 16,
        DragOperationDelete = 32,
        DragOperationEvery = 0xFFFFFFFFu,
    };

    // A new, empty pasteboard that owns its data.
    Pasteboard();
    // Reads data it does not own (null reads as empty).
    explicit Pasteboard(const QMimeData *data);
    ~Pasteboard();
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;

    // The MIME type a type name travels as; empty for a name that cannot be one.
    static QString mimeTypeForType(const QString &type);
    // The type name back from its MIME type; empty for other MIME types.
    static QString typeForMimeType(const QString &mimeType);

    // Drops everything and declares the types that will be set; the owner is
    // remembered, not owned. False for a pasteboard that only reads, or when a
    // name cannot travel.
    bool declareTypes(const QStringList &types, QObject *owner);
    QObject *owner() const { return m_owner.data(); }
    // Data under a declared type; false for undeclared types.
    bool setData(const QByteArray &data, const QString &type);
    // The archive of the value under a declared type; false when the value
    // cannot be archived.
    bool setArchivedValue(const QVariant &value, const QString &type);

    // The types that hold data, in declaration order for our own data, in the
    // MIME data's order for data that came in.
    QStringList types() const;
    bool hasType(const QString &type) const;
    // The first of the types that the pasteboard holds, or empty.
    QString availableTypeFromArray(const QStringList &types) const;
    // The bytes under a type (null when none).
    QByteArray data(const QString &type) const;
    // The value archived under a type, read strictly; invalid when there is
    // none or the bytes are not an archive of ours.
    QVariant archivedValue(const QString &type) const;

    // The MIME data read or written.
    const QMimeData *mimeData() const;
    // Hands the data it owns to the caller (a drag takes it); null for a
    // pasteboard that only reads or once taken.
    QMimeData *takeMimeData();

    // Between our operations and Qt's drop actions. An operation mask with
    // several bits gives several actions; one action gives one operation.
    static Qt::DropAction dropActionForOperation(unsigned operation);
    static Qt::DropActions dropActionsForOperationMask(unsigned mask);
    static unsigned operationForDropAction(Qt::DropAction action);
    static unsigned operationMaskForDropActions(Qt::DropActions actions);

private:
    std::unique_ptr<QMimeData> m_owned;
    const QMimeData *m_data = nullptr;
    QStringList m_declared;
    QPointer<QObject> m_owner;
};

} // namespace platform
