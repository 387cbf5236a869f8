/*
 * A sortable title label that also carries its column's identifier, width limits and fixed flag,
 * which the header reads when it drags and resizes columns. The setters only store their value;
 * none of them changes the frame.
 */
#pragma once

#include <QString>

#include "kit/QVLabelWithSort.h"

// The title label of one column of a list header.
class QVItemListHeaderItem : public QVLabelWithSort {
    Q_OBJECT
public:
    explicit QVItemListHeaderItem(const QRectF &frame = QRectF());

    float width() const { return float(frame().width()); }
    double minWidth() const { return m_minWidth; }
    void setMinWidth(double v) { m_minWidth = v; }
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double v) { m_maxWidth = v; }
    bool fixed() const { return m_fixed; }
    void setFixed(bool on) { m_fixed = on; }
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

private:
    QString m_identifier;
    double m_minWidth = 0;
    // The constructor raises this to the largest float.
    double m_maxWidth = 0;
    bool m_fixed = false;
};
