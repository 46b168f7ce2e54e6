#pragma once

// Angles at the 2D scripting interface are degrees, Box2D's radians; these are the engine's own
// single-precision factors, not the exact ratio.
constexpr float kDegreesToRadians2D = 0.017453292f;
constexpr float kRadiansToDegrees2D = 57.29578f;
