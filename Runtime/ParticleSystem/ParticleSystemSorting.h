#pragma once

// Reorders a particle store for drawing: by depth along the view (far first) or by age. Every
// particle array, and the drawing's temporary data when asked, is permuted in place.

#include "Runtime/Utilities/Types.h"

class Matrix4x4f;
class ParticleSystemParticles;
struct ParticleSystemParticlesTempData;
struct Vector3f;

struct ParticleSort
{
    UInt32 index; // the particle's index before sorting
    SInt32 key;   // the scaled value
    static bool CompareValue(const ParticleSort& a, const ParticleSort& b) { return a.key < b.key; }
};
static_assert(sizeof(ParticleSort) == 8, "sort entries are two words");

// value x 40000 as a key: clamped to the int range, NaN 0 (the conversion is undefined for both).
SInt32 ParticleSortKey(float value);
// mode 1: depth along axis; 2: age; 3: minus the age.
void GenerateSortIndices(ParticleSort* out, const Vector3f& axis, const ParticleSystemParticles& particles, int mode);
// Sorts by the mode's key, ascending; modes other than 1 to 3 leave the order. The temp data is
// swapped along when asked (and given).
void Sort(const Matrix4x4f& toView, ParticleSystemParticles& particles, int mode,
          ParticleSystemParticlesTempData* temp, bool swapTempData);
