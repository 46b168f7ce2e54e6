#pragma once

#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

// A fresh input manager in its slot, with a frame delta of 1/60 s.
class InputManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Input = static_cast<InputManager*>(ProduceNew(InputManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        GetManualGameTime().SetDeltaTime(1.0f / 60.0f);
    }
    void TearDown() override
    {
        GetManualGameTime().ResetTime();
        RegisteredClassesTest::TearDown();
    }

    // One frame as the frame loop runs it.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Input->ProcessInput();
            m_Input->InputEndFrame();
        }
    }

    InputManager& Input() { return *m_Input; }

    InputManager* m_Input = nullptr;
};
