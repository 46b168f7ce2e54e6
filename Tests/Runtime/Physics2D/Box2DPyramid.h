#pragma once

// A pyramid of 20 rows of unit boxes on a ground edge, stepped 600 times at 60 Hz: compiled once
// against the patched Box2D and once against Debian's stock library, whose results must agree.
#include <box2d/box2d.h>

#include <vector>

// x, y and angle of every box, in the world's body order.
inline std::vector<float> RunBox2DPyramid()
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-40.0f, 0.0f), b2Vec2(40.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const int rows = 20;
    b2Vec2 rowStart(-7.0f, 0.75f);
    for (int row = 0; row < rows; ++row)
    {
        b2Vec2 position = rowStart;
        for (int column = row; column < rows; ++column)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = position;
            world.CreateBody(&definition)->CreateFixture(&box, 5.0f);
            position += b2Vec2(1.125f, 0.0f);
        }
        rowStart += b2Vec2(0.5625f, 1.0f);
    }
    for (int step = 0; step < 600; ++step)
        world.Step(1.0f / 60.0f, 8, 3);

    std::vector<float> result;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() != b2_dynamicBody)
            continue;
        result.push_back(body->GetPosition().x);
        result.push_back(body->GetPosition().y);
        result.push_back(body->GetAngle());
    }
    return result;
}
