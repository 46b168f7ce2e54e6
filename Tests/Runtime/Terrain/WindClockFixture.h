#pragma once

// The wind suites' fixture: a fresh shared wind each test and a game clock the test moves.

#include "Runtime/Misc/GameTime.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

class WindClockTest : public TerrainGLTest
{
  protected:
    void SetUp() override
    {
        TerrainGLTest::SetUp();
        DestroySpeedTreeWindManager();
        s_Now = 0.0;
        SetGameTimeQuery(Clock);
    }
    void TearDown() override
    {
        DestroySpeedTreeWindManager();
        SetGameTimeQuery(nullptr);
        TerrainGLTest::TearDown();
    }
    static void Clock(GameTimeValues& values)
    {
        values.curTime = values.frameTime = values.timeSinceLevelLoad = s_Now;
    }
    static inline double s_Now = 0.0;
};
