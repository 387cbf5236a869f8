#pragma once

// A view of a printed report that looks different on paper: it switches to
// its print fonts and texts before the job and back afterwards.
class QVPrinting {
public:
    virtual ~QVPrinting() = default;
    virtual void beforePrinting() = 0;
    virtual void afterPrinting() = 0;
};
