#pragma once

// Grid loops of the axes and scales stop when a step no longer moves the
// value (a step too small for a float at that magnitude) and never run away
// on absurd steps.
inline constexpr int MaxGridSteps = 100000;

inline bool Advances(float v, float next)
{
    return next > v;
}
