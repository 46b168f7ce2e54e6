/*
 * Turns each particle's age into a sheet position: the curve gives a frame value, the cycles
 * repeat it, and its fraction is spread over the whole sheet or one row's share of it. Update
 * divides by the tile counts and relies on the ranges CheckConsistency sets up, since the setters
 * store what they are given.
 */
#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

#include <cmath>

UVModule::UVModule()
    : ParticleSystemModule(false)
    , m_TilesX(1)
    , m_TilesY(1)
    , m_AnimationType(kWholeSheet)
    , m_RowIndex(0)
    , m_Cycles(1.0f)
    , m_RandomRow(true)
{
}

void UVModule::CheckConsistency()
{
    m_TilesX = m_TilesX < 1 ? 1 : m_TilesX;
    m_TilesY = m_TilesY < 1 ? 1 : m_TilesY;
    // The product is taken in 64 bits: two large counts would overflow an int.
    if ((SInt64)m_TilesX * (SInt64)m_TilesY > kMaxTiles)
    {
        // Columns win over rows: 300 by 300 becomes 300 by 218, and 100000 by 3 becomes 65536 by
        // 1. Capping the columns first keeps the quotient at 1 or more.
        m_TilesX = m_TilesX > kMaxTiles ? kMaxTiles : m_TilesX;
        m_TilesY = kMaxTiles / m_TilesX;
    }
    m_AnimationType = m_AnimationType < kWholeSheet ? kWholeSheet : (m_AnimationType > kSingleRow ? kSingleRow : m_AnimationType);
    // Needs the final row count, so it comes after the tile cap.
    m_RowIndex = m_RowIndex < 0 ? 0 : (m_RowIndex > m_TilesY - 1 ? m_TilesY - 1 : m_RowIndex);
    // Cycles are whole and at least 1: 2.7 becomes 2, and 0.5 becomes 1.
    const float whole = std::trunc(m_Cycles);
    m_Cycles = whole > 1.0f ? whole : 1.0f;
    float scalar = m_FrameOverTime.GetScalar();
    scalar = scalar < 0.0f ? 0.0f : (scalar > 1.0f ? 1.0f : scalar);
    m_FrameOverTime.SetScalar(scalar);
}

void UVModule::Update(const ParticleSystemParticles& particles, float* sheetPositions, size_t fromIndex,
                      size_t toIndex) const
{
    // One row's share of the sheet: 4 columns by 2 rows give 1/8 * 4 = 0.5, so row 1 runs from 0.5
    // to 1.
    const float rowLength = (1.0f / (float)(m_TilesX * m_TilesY)) * (float)m_TilesX;
    // A fixed row's ends are the same for every particle.
    const float fixedRow = std::floor((float)m_TilesY * ((float)m_RowIndex * rowLength));
    const float fixedStart = fixedRow * rowLength;
    const float fixedEnd = rowLength + fixedStart;
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float t = (particles.startLifetime[i] - particles.lifetime[i]) / particles.startLifetime[i];
        const float r = ParticleRandomFloat(particles.randomSeed[i], kParticleRandomSheetFrame);
        const float f = Evaluate(m_FrameOverTime, t, r) * m_Cycles;
        // Keeps the place within the current cycle: 1.25 gives 0.25, and exactly 1 starts again at
        // 0. Taking the floor also wraps negative values upward, -0.25 to 0.75.
        const float frac = f - std::floor(f);
        if (m_AnimationType == kWholeSheet)
            sheetPositions[i] = frac;
        else if (m_AnimationType == kSingleRow)
        {
            // The row is drawn again at each update from the particle's seed, so it stays the same
            // as long as the seed does and needs no storage.
            if (m_RandomRow)
            {
                // A draw of exactly 1 would name the row past the last one.
                float row = std::floor(ParticleRandomFloat(particles.randomSeed[i], kParticleRandomSheetRow) *
                                       (float)m_TilesY);
                row = row < (float)(m_TilesY - 1) ? row : (float)(m_TilesY - 1);
                // With 4 rows, row 2 starts at 0.5; halfway through the cycle the position is
                // 0.625.
                const float start = row * rowLength;
                sheetPositions[i] = start * (1.0f - frac) + (start + rowLength) * frac;
            }
            else
                sheetPositions[i] = fixedStart * (1.0f - frac) + fixedEnd * frac;
        }
    }
}
