#pragma once

// Engine start as far as the Animator needs it: classes registered and initialised (the animator
// manager among them), a time manager, and game objects with Animators.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

class AnimatorFixture : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
    }

    // An Animator on a new active game object; controller ID 0 leaves it out of the manager.
    Animator& MakeAnimator(const char* name, int controllerID = 0, int updateMode = 0)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        AddComponent(go, "Animator", nullptr);
        Animator& animator = *go.QueryComponent<Animator>();
        animator.SetUpdateMode(updateMode);
        animator.SetControllerInstanceID(controllerID);
        return animator;
    }
};
