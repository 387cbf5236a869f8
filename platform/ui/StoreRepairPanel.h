#pragma once

#include "platform/store/StoreRepair.h"

#include <functional>

namespace platform {

// Makes a repaired copy (see StoreRepair) on a thread of its own while a
// window says how far it has come and offers Cancel; the application's
// windows go on drawing and answering meanwhile. Cancel leaves nothing at
// the target's name, nor beside it.
class StoreRepairPanel {
public:
    static std::optional<StoreRepair::Result> run(const QString &source, const QString &target,
                                                  const std::vector<std::shared_ptr<const Model>> &models,
                                                  StoreError *error,
                                                  StoreRepair::Checked checked = StoreRepair::Checked::Here);
    // Runs first on the repair's thread of every run from now on, so that a
    // test can hold a repair back; none by default.
    static void setWorkGateForTesting(std::function<void()> gate);
    // Runs on the repair's thread at each report of how far it has come
    // (0 to 1), so that a test can hold a repair back halfway; none by
    // default.
    static void setStepGateForTesting(std::function<void(double done)> gate);
};

} // namespace platform
