#pragma once

namespace platform {

// The duration that animations through a view's animator use, process-wide,
// with groups that change it for a while (0.25 seconds unless set).
class AnimationContext {
public:
    static double duration();
    static void setDuration(double seconds);
    // Opens a group: later changes of the duration last until endGrouping().
    static void beginGrouping();
    static void endGrouping();

    // Sets a duration for the lifetime of the scope.
    class Scope {
    public:
        explicit Scope(double seconds);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    static constexpr double defaultDuration = 0.25;
};

} // namespace platform
