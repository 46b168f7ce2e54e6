#pragma once

class AABB;
class Vector3f;
namespace Orvex
{
class GameObject;
}

// Bounds of a game object from its renderer (the first component derived from Renderer). Each
// answers false, and the zero box, when there is no renderer or its box has no extent on any axis.

// The renderer's world bounds.
bool CalculateWorldAABB(Orvex::GameObject& go, AABB* out);
AABB CalculateWorldAABB(Orvex::GameObject& go);
// The renderer's bounds in the game object's own space. The renderer's world matrix may differ
// from the transform's (skinned or scaled renderers); going through it keeps the box exact.
bool CalculateLocalAABB(Orvex::GameObject& go, AABB* out);
// The eight corners of the renderer's box in world space, in AABB::GetVertices order. A skinned
// mesh renderer's world box is final and taken as it is; other renderers' local boxes are moved by
// their transform. The corners are written whenever there is a renderer.
bool CalculateAABBCornerVertices(Orvex::GameObject& go, Vector3f* out8);
