#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kAllModes = kUserAuthorizationWebCam | kUserAuthorizationMicrophone;
const int kDialogHideFlags = 1;
} // namespace

bool UserAuthorizationManager::UserAuthorizationManagerOperation::IsDone()
{
    return GetUserAuthorizationManager().GetAuthorizationRequest() == 0;
}

UserAuthorizationManager::UserAuthorizationManager()
    : m_AuthorizationMode(kAllModes)
    , m_AuthorizationRequest(0)
    , m_PendingOperation(nullptr)
    , m_AuthorizationDialog(0)
{
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager* s_Manager = new UserAuthorizationManager();
    return *s_Manager;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_PendingOperation != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new UserAuthorizationManagerErrorOperation();
    }
    if (HasUserAuthorization(mode))
        return new UserAuthorizationManagerErrorOperation();
    m_AuthorizationRequest = mode;
    m_PendingOperation = new UserAuthorizationManagerOperation();
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool second)
{
    if (granted)
        m_AuthorizationMode |= m_AuthorizationRequest;
    m_AuthorizationRequest = 0;
    if (m_PendingOperation != nullptr)
    {
        AsyncOperation* operation = m_PendingOperation;
        m_PendingOperation = nullptr;
        operation->InvokeCoroutine();
        operation->Release();
    }
}

VudiDoverezor* UserAuthorizationManager::GetAuthorizationDialog()
{
    Object* object = m_AuthorizationDialog != 0 ? Object::IDToPointer(m_AuthorizationDialog) : nullptr;
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(m_AuthorizationDialog);
    Orvex::GameObject* dialog = object != nullptr && object->GetClassID() == kGameObjectClassID
                                    ? static_cast<Orvex::GameObject*>(object)
                                    : nullptr;
    if (m_AuthorizationRequest == 0)
    {
        if (dialog != nullptr)
            DestroyObjectHighLevel(dialog, true);
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = &CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        m_AuthorizationDialog = dialog->GetInstanceID();
        dialog->SetHideFlags(kDialogHideFlags);
    }
    return static_cast<VudiDoverezor*>(
        dialog->QueryComponentExactTypeImplementation(kScriptComponentClassID));
}

void UserAuthorizationManager::Reset()
{
    m_AuthorizationMode = kAllModes;
    m_AuthorizationRequest = 0;
    if (m_PendingOperation != nullptr)
    {
        m_PendingOperation->Release();
        m_PendingOperation = nullptr;
    }
}
