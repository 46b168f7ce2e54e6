#include "Runtime/Animation/Motion.h"


Motion::Motion(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_UserList(this, kMemDynamicArray)
{
}

Motion::~Motion() {}

void Motion::AddSelfToDependencies(UserList& dependencies)
{
    dependencies.AddUser(m_UserList);
}

void Motion::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_UserList.SendMessage(message);
}

void Motion::AddObjectUser(UserList& user)
{
    m_UserList.AddUser(user);
}

void Motion::MainThreadCleanup()
{
    m_UserList.Clear();
    Super::MainThreadCleanup();
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Motion, "Motion")
