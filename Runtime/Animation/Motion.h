#pragma once

// What an animator can play: an asset linked to the objects that use it, which it tells when it
// changes, and the queries controllers ask of it.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Vector3.h"

class MessageIdentifier;

class Motion : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Motion, NamedObject, 207)
    Motion(MemLabelId label, ObjectCreationMode mode);
    ~Motion() override;

    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLegacy() const = 0;
    // Links dependencies and this motion's users, the other list gaining its link first.
    virtual void AddSelfToDependencies(UserList& dependencies);

    // The message goes to the owner of every linked list, last link first.
    void NotifyObjectUsers(const MessageIdentifier& message);
    // This motion's list gains its link first.
    void AddObjectUser(UserList& user);
    UserList& GetUserList() { return m_UserList; }

    void MainThreadCleanup() override;
    void ThreadedCleanup() {}

  protected:
    UserList m_UserList;
};

