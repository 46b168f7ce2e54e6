#pragma once

// Texture sheet animation: for every particle the position of its current tile in the whole sheet
// of tilesX columns by tilesY rows, a float in [0, 1) the renderer turns into a tile. The frame
// runs over the whole sheet or along one row, fixed or picked at random per particle.

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class UVModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(UVModule)
    enum
    {
        kWholeSheet = 0,
        kSingleRow = 1
    };
    UVModule();
    virtual ~UVModule() {}

    void Update(const ParticleSystemParticles& particles, float* sheetPositions, size_t fromIndex,
                size_t toIndex) const;
    void GetNumTiles(int& x, int& y) const
    {
        x = m_TilesX;
        y = m_TilesY;
    }
    // The tile count capped: the renderer's sheet never has more tiles than this.
    static const int kMaxTiles = 65536;

    MinMaxCurve& GetFrameOverTime() { return m_FrameOverTime; }
    void SetNumTiles(int x, int y)
    {
        m_TilesX = x;
        m_TilesY = y;
    }
    void SetAnimationType(int type) { m_AnimationType = type; }
    void SetRowIndex(int row) { m_RowIndex = row; }
    int GetRowIndex() const { return m_RowIndex; }
    void SetCycles(float cycles) { m_Cycles = cycles; }
    float GetCycles() const { return m_Cycles; }
    void SetRandomRow(bool random) { m_RandomRow = random; }

    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_FrameOverTime, "frameOverTime");
        transfer.Transfer(m_TilesX, "tilesX");
        transfer.Transfer(m_TilesY, "tilesY");
        transfer.Transfer(m_AnimationType, "animationType");
        transfer.Transfer(m_RowIndex, "rowIndex");
        transfer.Transfer(m_Cycles, "cycles");
        transfer.Transfer(m_RandomRow, "randomRow");
        transfer.Align();
    }

  private:
    MinMaxCurve m_FrameOverTime;
    int m_TilesX;
    int m_TilesY;
    int m_AnimationType;
    int m_RowIndex;
    float m_Cycles;
    bool m_RandomRow;
};
