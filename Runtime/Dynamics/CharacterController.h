#pragma once

// The character controllers' manager on the simulation scene. The physics manager creates it with
// the scene, re-creates it on a new scene and releases it at shutdown; until character controllers
// exist there is nothing to manage and these do nothing.
class CharacterController
{
  public:
    static void CreateControllerManager();
    static void UpdateControllerManager();
    static void CleanupControllerManager();
};
