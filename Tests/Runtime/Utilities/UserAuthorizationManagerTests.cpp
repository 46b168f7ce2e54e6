#include "Runtime/Utilities/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

namespace
{
class UserAuthorizationTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        GetUserAuthorizationManager().Reset();
    }
    void TearDown() override
    {
        GetUserAuthorizationManager().Reset();
        RegisteredClassesTest::TearDown();
    }
    UserAuthorizationManager& m_Manager = GetUserAuthorizationManager();
};

TEST_F(UserAuthorizationTest, GrantedModesFinishAtOnce)
{
    for (int mode = 1; mode <= 3; ++mode)
    {
        AsyncOperation* operation = m_Manager.RequestUserAuthorization(mode);
        EXPECT_TRUE(operation->IsDone()) << mode;
        EXPECT_EQ(1, operation->GetRefCount());
        operation->Release();
    }
    EXPECT_EQ(0, m_Manager.GetAuthorizationRequest());
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    EXPECT_EQ(0, m_Manager.GetAuthorizationDialogInstanceID());
}

TEST_F(UserAuthorizationTest, ARequestWaitsForTheReplyAndOneMoreIsRefused)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(2, operation->GetRefCount()); // the caller's and the manager's
    EXPECT_EQ(4, m_Manager.GetAuthorizationRequest());

    AsyncOperation* second = m_Manager.RequestUserAuthorization(8);
    EXPECT_TRUE(second->IsDone());
    second->Release();
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("A RequestUserAuthorization is already pending.", s_Errors[0]);
    EXPECT_EQ(4, m_Manager.GetAuthorizationRequest());

    m_Manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
    for (int mode : {4, 5, 6, 7})
        EXPECT_TRUE(m_Manager.HasUserAuthorization(mode)) << mode;
    EXPECT_FALSE(m_Manager.HasUserAuthorization(8));
}

TEST_F(UserAuthorizationTest, ARefusalFinishesWithoutGranting)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);
    m_Manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(3, m_Manager.GetAuthorizationMode());
    operation->Release();
    m_Manager.ReplyToUserAuthorizationRequest(true); // nothing waits: only clears the request
    EXPECT_EQ(3, m_Manager.GetAuthorizationMode());
}

TEST_F(UserAuthorizationTest, ResetReleasesTheManagersReference)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);
    m_Manager.Reset();
    EXPECT_EQ(1, operation->GetRefCount());
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_EQ(3, m_Manager.GetAuthorizationMode());
}

TEST_F(UserAuthorizationTest, TheDialogLivesWhileARequestWaits)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);
    // No scripting runtime here: the dialog's script is missing, so the object has no script.
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    const int dialogID = m_Manager.GetAuthorizationDialogInstanceID();
    ASSERT_NE(0, dialogID);
    Orvex::GameObject* dialog = static_cast<Orvex::GameObject*>(Object::IDToPointer(dialogID));
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(1, dialog->GetHideFlags());
    EXPECT_STREQ("", dialog->GetName());
    EXPECT_TRUE(LoggedErrorContaining("UserAuthorizationDialog"));
    m_Manager.GetAuthorizationDialog(); // the same dialog on later events
    EXPECT_EQ(dialogID, m_Manager.GetAuthorizationDialogInstanceID());

    m_Manager.ReplyToUserAuthorizationRequest(true);
    operation->Release();
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    EXPECT_EQ(nullptr, Object::IDToPointer(dialogID));
    EXPECT_EQ(dialogID, m_Manager.GetAuthorizationDialogInstanceID());
}
} // namespace
