#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>

#include <gtest/gtest.h>

namespace
{
class Collider2DShapesTests : public Collider2DFixture
{
};

TEST_F(Collider2DShapesTests, BoxSizesAndScalesThatCollapseGiveErrorStateOne)
{
    BoxCollider2D& box = MakeBox("Box", 0.0f, 0.0f, 0.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(box.GetSize().x, 1e-4f);
    EXPECT_EQ(box.GetErrorState(), 1);
    EXPECT_EQ(box.GetShapeCount(), 0);
    box.SetSize(Vector2f(1.0f, 1.0f));
    EXPECT_EQ(box.GetErrorState(), 0);
    EXPECT_EQ(box.GetShapeCount(), 1);
    box.GetGameObject().QueryComponentTransform()->SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(box.GetErrorState(), 1);
}

TEST_F(Collider2DShapesTests, CircleTakesTheLargestAbsoluteAxisScale)
{
    Orvex::GameObject& go = MakeObject("Circle", 0.0f, 0.0f);
    go.QueryComponentTransform()->SetLocalScale(Vector3f(-3.0f, 2.0f, 1.0f));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    ASSERT_EQ(circle.GetShapeCount(), 1);
    EXPECT_FLOAT_EQ(circle.GetFixtures()[0]->GetShape()->m_radius, 1.5f);
    circle.SetRadius(-1.0f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 1e-4f);
}

TEST_F(Collider2DShapesTests, PolygonValidationTable)
{
    const struct
    {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    } cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"welded into two", {{0, 0}, {0.01f, 0}, {1, 0}, {1.02f, 0.01f}}, false},
        {"thin sliver", {{0, 0}, {1, 0}, {1, 0.06f}, {0, 0.06f}}, true},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"non-finite", {{0, 0}, {1, 0}, {std::nanf(""), 1}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidatePolygonShape(c.points.data(), (int)c.points.size()), c.valid) << c.name;
}

} // namespace
