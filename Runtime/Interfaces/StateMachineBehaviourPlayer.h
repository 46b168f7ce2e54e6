#pragma once
// How a state machine of the animation runtime reaches the behaviours of its animator. The
// animator implements the sender; the runtime only holds the player it is given and asks it
// whether the animator still takes messages.

#include "Runtime/Utilities/Types.h"

class IStateMachineBehaviourSender
{
  public:
    // False once a behaviour callback disabled or deactivated the animator.
    virtual bool IsEnabled() const = 0;
    // Runs the behaviours of the state machine with that full path identifier, synchronously.
    virtual bool SendStateMachineMessage(UInt32 stateMachinePathID, UInt32 message) = 0;

  protected:
    ~IStateMachineBehaviourSender() {}
};

class StateMachineBehaviourPlayer
{
  public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender = nullptr)
        : m_Sender(sender)
    {
    }

    bool IsSenderEnabled() const { return m_Sender != nullptr && m_Sender->IsEnabled(); }
    // Message 32 enters a state machine, 64 leaves it. Callers ask IsSenderEnabled afterwards.
    bool FireStateMachineBehaviour(UInt32 stateMachinePathID, UInt32 message) const
    {
        return m_Sender != nullptr && m_Sender->SendStateMachineMessage(stateMachinePathID, message);
    }

  private:
    IStateMachineBehaviourSender* m_Sender;
};
