#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const double kDegree = 3.14159265358979 / 180.0;

// The managed value types' own operations against worked values, and the transform's calls built on
// its internal ones. Each line is one group of operations: "name result ...".
class ValueTypesTest : public ScriptComponentTest
{
  protected:
    static std::string Sample(const char* method) { return CallStaticForString("ValueTypeSamples", method); }
    void RecordExtraClasses() override { g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks; }
};

TEST_F(ValueTypesTest, VectorsOperateCompareAndPrintInTheEnginesForm)
{
    EXPECT_EQ("add (5.0, 7.0, 9.0) sub (-3.0, -3.0, -3.0) neg (-1.0, -2.0, -3.0)\n"
              "scale (2.0, 4.0, 6.0) (2.0, 4.0, 6.0) div (0.5, 1.0, 1.5)\n"
              // Equal within a squared distance of 1e-10.
              "equal True False True\n"
              "index 1 2 3 set (1.0, 2.0, 7.0) IndexOutOfRangeException Invalid Vector3 index!\n"
              "axes (1.0, 1.0, 1.0) (-1.0, -1.0, -1.0) (0.0, 0.0, 0.0) (1.0, 1.0, 1.0)\n"
              // Shorter than 1e-5 normalises to zero.
              "length 5 25 (0.60, 0.80, 0.00) tiny (0.0, 0.0, 0.0)\n"
              "dot 32 cross (0.0, 0.0, 1.0) (-3.0, 6.0, -3.0)\n"
              "distance 5 angle 90\n"
              "lerp (2.5, 5.0, 7.5) (10.0, 20.0, 30.0) (20.0, 40.0, 60.0)\n"
              "movetowards (3.0, 0.0, 0.0) (10.0, 0.0, 0.0)\n"
              "minmax (2.0, 6.0, 12.0) (1.0, 2.0, 3.0) (4.0, 5.0, 6.0)\n"
              "project (1.0, 0.0, 0.0) reflect (1.0, 1.0, 0.0) clamp (0.60, 0.80, 0.00)\n"
              "text (1.2, -2.0, 0.1) (1.40, 0.00, 0.00)\n"
              "vector2 (4.0, 5.0) 5 (0.60, 0.80) 3 5 (1.5, 2.0) 90 (1.0, 2.0, 0.0) (1.0, 2.0) True\n"
              "vector4 (2.0, 2.0, 2.0, 2.0) 4 2 (0.5, 0.5, 0.5, 0.5) (1.0, 2.0, 3.0, 0.0) (0.5, 0.5, 0.5, 0.5) 1 "
              "IndexOutOfRangeException Invalid Vector4 index!",
              Sample("Vectors"));
}

TEST_F(ValueTypesTest, RotationsTurnVectorsComposeAndMeasureAngles)
{
    EXPECT_EQ("identity (0.0, 0.0, 0.0, 1.0) (1.0, 2.0, 3.0)\n"
              // 90 degrees about y turns forward to right; about x, forward to down; about z, right to up.
              "turn (1.00, 0.00, 0.00) (0.00, -1.00, 0.00) (0.00, 1.00, 0.00)\n"
              "compose True False True\n"
              "euler (10.0, 20.0, 30.0) angle 90.00 0\n"
              "towards (0.00, 30.00, 0.00) index 1",
              Sample("Rotations"));
}

TEST_F(ValueTypesTest, ColorsBlendAndConvertToAndFromBytes)
{
    EXPECT_EQ("constants RGBA(1.000, 0.000, 0.000, 1.000) RGBA(1.000, 0.922, 0.016, 1.000) "
              "RGBA(0.000, 0.000, 0.000, 0.000)\n"
              "lerp RGBA(0.500, 0.500, 0.500, 1.000) RGBA(1.000, 1.000, 1.000, 1.000)\n"
              // Alpha adds up too: red plus blue is not magenta.
              "arithmetic True False RGBA(0.500, 0.500, 0.500, 0.500) RGBA(0.000, 1.000, 1.000, 1.000)\n"
              // Clamped, scaled to 255 and truncated.
              "to32 RGBA(255, 127, 0, 255) RGBA(255, 0, 51, 255) from32 RGBA(1.000, 0.000, 0.200, 1.000)\n"
              "lerp32 RGBA(127, 127, 127, 127) gray 1 0.9 0.5",
              Sample("Colors"));
}

TEST_F(ValueTypesTest, RectsBoundsAndMatrices)
{
    EXPECT_EQ("rect 40 60 (25.0, 40.0) True False True False\n"
              // Moving the left edge keeps the right one.
              "rect text (x:1.00, y:2.00, width:3.00, height:4.00) (x:0.00, y:20.00, width:40.00, height:40.00) True\n"
              "bounds (2.0, 4.0, 6.0) (-1.0, -2.0, -3.0) (1.0, 2.0, 3.0) Center: (0.0, 0.0, 0.0), Extents: (1.0, 2.0, 3.0)\n"
              // Touching faces intersect.
              "bounds grown (2.0, 0.0, 0.0) (6.0, 4.0, 6.0) (4.0, 6.0, 8.0) True True False\n"
              // Translated by (1, 2, 3), turned 90 degrees about y and doubled.
              "matrix (1.0, 2.0, 1.0) (0.0, 0.0, -2.0) 1 2 (1.0, 2.0, 3.0, 1.0) (0.0, 0.0, 0.0, 1.0)\n"
              // A point on the near plane projects with the perspective divide to depth -1.
              "matrix product True False (1.0, 2.0, 3.0, 1.0) 5 (0.0, 0.0, -1.0) "
              "IndexOutOfRangeException Invalid matrix index!\n"
              "matrix text 1 0 0 0|0 1 0 0|0 0 1 0|0 0 0 1|",
              Sample("RectsBoundsAndMatrices"));
}

TEST_F(ValueTypesTest, FloatHelpers)
{
    EXPECT_EQ("constants 3.14159 3.14159 57.29578 True True\n"
              "abs minmax 2.5 3 1 5 2\n"
              "clamp 3 0 4 1\n"
              // The angle goes the short way round, through 360.
              "lerp 3 10 20 0.5 0 360\n"
              "towards 3 10 5 1.5625 20\n"
              "repeat 1 2 2 1\n"
              "trig 1 1 1 45 4 1024\n"
              // Halves round to the even neighbour.
              "round -2 2 2 4 -2 2 3\n"
              "sign -1 1 approximately True False True",
              Sample("Floats"));
}

TEST_F(ValueTypesTest, TransformsMoveAndTurnInTheirOwnOrTheWorldsAxes)
{
    EXPECT_EQ("translate (2.00, 2.00, 3.00) (3.00, 2.00, 3.00) (3.00, 2.00, 4.00)\n"
              // Turned 90 degrees about y: forward is the world's right.
              "axes (1.00, 0.00, 0.00) (0.00, 0.00, -1.00) (0.00, 1.00, 0.00) (0.0, 90.0, 0.0) (0.0, 90.0, 0.0)\n"
              "points (4.00, 2.00, 4.00) (0.00, 0.00, 1.00) (1.00, 0.00, 0.00)\n"
              // Under a parent turned 90 degrees, a turn of its own makes 180 in the world.
              "nested (11.00, 0.00, 0.00) (0.00, 0.00, -1.00) (0.0, 90.0, 0.0)\n"
              // Tipped forward, then turned about its own y or the world's.
              "spaces (1.00, 0.00, 0.00) (0.00, -1.00, 0.00)\n"
              "around (0.00, 0.00, -1.00) (1.00, 0.00, 0.00) (0.00, 0.00, -1.00)",
              Sample("Transforms"));
}

// The script a game would write steers its object every frame: forward at 2 units a second while
// turning 45 degrees a second about y, on the time manager's frames of 0.02 s. After five frames
// it has gone 0.2 along headings 0, 0.9, ... 3.6 degrees and turned 4.5 degrees, logging nothing.
TEST_F(ValueTypesTest, AScriptWrittenAsGamesAreSteersItsObject)
{
    ConsoleRecording console;
    TimeManager* time = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    ASSERT_FLOAT_EQ(time->GetDeltaTime(), 0.02f);
    Orvex::GameObject& walker = NewGameObject();
    AddScript(walker, "Patrol");
    for (int frame = 0; frame < 5; ++frame)
        RunFrame(0.02);
    const Transform& transform = static_cast<Transform&>(walker.GetComponentAtIndex(0));
    const Vector3f at = transform.GetPosition();
    EXPECT_NEAR(at.x, 0.04 * (std::sin(0.9 * kDegree) + std::sin(1.8 * kDegree) + std::sin(2.7 * kDegree) +
                              std::sin(3.6 * kDegree)),
                1e-5);
    EXPECT_NEAR(at.y, 0.0, 1e-6);
    EXPECT_NEAR(at.z, 0.04 * (1 + std::cos(0.9 * kDegree) + std::cos(1.8 * kDegree) + std::cos(2.7 * kDegree) +
                              std::cos(3.6 * kDegree)),
                1e-5);
    EXPECT_NEAR(transform.GetRotation().y, std::sin(2.25 * kDegree), 1e-5);
    EXPECT_EQ(console.Texts(), std::vector<std::string>());
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
}

} // namespace
