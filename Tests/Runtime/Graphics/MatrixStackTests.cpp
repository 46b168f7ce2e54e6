/*
 * Checks a matrix stack's depth count, its behaviour at both ends and its multiplication order. A
 * Push on a full stack or a Pop at the bottom logs one error and leaves depth and top as they
 * were. Matrices are told apart by element 12, the x translation.
 */
#include "Runtime/Graphics/MatrixStack.h"

#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

namespace
{
class MatrixStackTest : public ErrorRecordingTest
{
  protected:
    MatrixStack stack;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::CreateIdentity();
    m[12] = x;
    return m;
}

TEST_F(MatrixStackTest, SixteenLevelsThenFull)
{
    EXPECT_EQ(1, stack.GetCurrentDepth());
    EXPECT_TRUE(stack.GetMatrix().IsIdentity());
    stack.SetMatrix(Translation(1.0f));
    // Depth starts at 1, so the loop makes 15 pushes to reach 16. Push without an argument copies
    // the top, which keeps translation 1 visible.
    for (int i = 1; i < MatrixStack::kStackDepth; ++i)
        stack.Push();
    EXPECT_EQ(16, stack.GetCurrentDepth());
    EXPECT_EQ(1.0f, stack.GetMatrix()[12]);
    EXPECT_TRUE(s_Errors.empty());
    stack.Push();
    stack.Push(Translation(5.0f));
    EXPECT_EQ(16, stack.GetCurrentDepth());
    EXPECT_EQ(1.0f, stack.GetMatrix()[12]);
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Matrix stack full depth reached", s_Errors[0]);
    EXPECT_EQ("Matrix stack full depth reached", s_Errors[1]);
}

TEST_F(MatrixStackTest, PopAtTheBottomKeepsTheTop)
{
    stack.SetMatrix(Translation(2.0f));
    stack.Pop();
    EXPECT_EQ(1, stack.GetCurrentDepth());
    EXPECT_EQ(2.0f, stack.GetMatrix()[12]);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Matrix stack empty", s_Errors[0]);

    stack.Push(Translation(3.0f));
    EXPECT_EQ(3.0f, stack.GetMatrix()[12]);
    stack.Pop();
    EXPECT_EQ(2.0f, stack.GetMatrix()[12]);
    stack.Reset();
    EXPECT_TRUE(stack.GetMatrix().IsIdentity());
}

TEST_F(MatrixStackTest, MultMatrixPostMultiplies)
{
    Matrix4x4f scale = Matrix4x4f::CreateIdentity();
    scale[0] = 2.0f;
    stack.SetMatrix(Translation(1.0f));
    stack.MultMatrix(scale);
    // Translate after scaling: the top's translation stays, its x axis doubles.
    EXPECT_EQ(2.0f, stack.GetMatrix()[0]);
    EXPECT_EQ(1.0f, stack.GetMatrix()[12]);
    stack.SetCurrentIdentity();
    stack.MultMatrix(Translation(4.0f));
    // The scale acts on points before the translation, so element 12 stays 4. The opposite order
    // would give 2 * 4 = 8.
    stack.MultMatrix(scale);
    EXPECT_EQ(4.0f, stack.GetMatrix()[12]);
}
} // namespace
