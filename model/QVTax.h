#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

// A named tax rate that the tax fields and the catalogue offer.
class QVTax : public QVObject {
public:
    QVTax();

    QString name() const;
    void setName(const QString &name);
    // The rate as a fraction (0.2 is 20 %).
    std::optional<platform::Decimal> value() const;
    void setValue(const std::optional<platform::Decimal> &value);
};
