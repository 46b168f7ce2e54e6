#pragma once

class TerrainData;
namespace Orvex
{
class GameObject;
}

// Adds a terrain collider to a game object; installed by the terrain physics module.
class ITerrainPhysics
{
  public:
    virtual void AttachTerrainCollider(Orvex::GameObject& gameObject, TerrainData& terrainData) = 0;

  protected:
    ~ITerrainPhysics() {}
};

ITerrainPhysics* GetITerrainPhysics();
void SetITerrainPhysics(ITerrainPhysics* terrainPhysics);
