#pragma once

#include "platform/foundation/NumberFormatter.h"

#include <memory>

// The number formatter of the amount and percentage fields: typed characters
// other than digits, point and comma are refused with "Invalid characters".
// Made for each text field, and lives as long as the field.
class ZVFormatter : public platform::NumberFormatter {
public:
    ZVFormatter() = default;

    static std::unique_ptr<ZVFormatter> percentageFormatter();
    static std::unique_ptr<ZVFormatter> amountFormatter();

    bool isPartialStringValidationEnabled() const override;
    bool isPartialStringValid(ProposedEdit *proposed, const QString &originalString, Range originalSelection,
                              QString *errorDescription) const override;
};
