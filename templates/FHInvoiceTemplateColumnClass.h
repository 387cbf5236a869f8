#pragma once

#include "templates/FHManagedObject.h"

#include "platform/graphics/StyledText.h"

#include <QString>
#include <QVariantMap>

class FHInvoiceElementClass;

// One column of a table element ("InvoiceTemplateColumn"), or one line of a
// totals table: its identifier, title, position, visibility, width and its
// own text attributes (chiefly the alignment).
class FHInvoiceTemplateColumnClass : public FHManagedObject {
public:
    static const QString EntityName;

    FHInvoiceTemplateColumnClass();

    QString colID() const;
    void setColID(const QString &identifier);
    QString name() const;
    void setName(const QString &name);
    qint64 nr() const;
    void setNr(qint64 nr);
    // True unless set otherwise.
    bool visible() const;
    void setVisible(bool visible);
    double width() const;
    void setWidth(double width);
    // The element of a column; null for a line of a totals table.
    FHInvoiceElementClass *element() const;

    // The record's own attributes (a left-aligned paragraph style is stored
    // when there are none), overlaid by its element's attributes: the
    // element's font wins, the record's alignment stays unless the element
    // names one. Nothing further is stored.
    platform::TextAttributes getColumnAttributes();
    void setColumnAttributes(const platform::TextAttributes &attributes);
    // The effective attributes with the font made bold (the bold system font
    // at 12 points when there is none); nothing is stored.
    platform::TextAttributes getBoldColumnAttributes();

    // A new record of the same values in the same context, without an element.
    FHInvoiceTemplateColumnClass *getCopy() const;
    QVariantMap getDescriptionDict() const;
    void initWithDescriptionDictionary(const QVariantMap &description);

    // The default attributes of a new record at `position`: only an
    // alignment, left for the first record and right for the others.
    static platform::TextAttributes defaultAttributesForPosition(int position);
};
