#pragma once

// Which capture devices the user lets the game use (bit 1 the webcam, bit 2 the microphone), the one
// request waiting for the user's answer, and the dialog game object that asks. Main thread only.

#include "Runtime/Misc/AsyncOperation.h"

class VudiDoverezor;

enum UserAuthorizationMode
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2,
};

class UserAuthorizationManager
{
  public:
    // Done once the manager has no request waiting.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
      public:
        bool IsDone() override;
        virtual float GetProgress() { return 0.0f; }
    };
    // Handed out when no request is started: done from the start.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
      public:
        bool IsDone() override { return true; }
        virtual float GetProgress() { return 0.0f; }
    };

    UserAuthorizationManager();

    // One reference of the result belongs to the caller.
    AsyncOperation* RequestUserAuthorization(int mode);
    // Grants the waiting request's modes when granted; the second flag has no effect here.
    void ReplyToUserAuthorizationRequest(bool granted, bool second = false);
    // The dialog's script component while a request waits (created on first call), else null (an
    // existing dialog is destroyed).
    VudiDoverezor* GetAuthorizationDialog();
    // Both modes granted, no request; the manager's reference on a waiting operation is released.
    void Reset();

    bool HasUserAuthorization(int mode) const { return (mode & m_AuthorizationMode) == mode; }
    int GetAuthorizationMode() const { return m_AuthorizationMode; }
    int GetAuthorizationRequest() const { return m_AuthorizationRequest; }
    int GetAuthorizationDialogInstanceID() const { return m_AuthorizationDialog; }

  private:
    int m_AuthorizationMode;
    int m_AuthorizationRequest;
    AsyncOperation* m_PendingOperation; // the manager holds one reference
    int m_AuthorizationDialog;          // instance ID of the dialog game object, 0 before the first
};

UserAuthorizationManager& GetUserAuthorizationManager();
