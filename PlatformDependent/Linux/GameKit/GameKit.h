#pragma once

// Stands for the platform's social-service kit: the local player and its asynchronous requests.
// This machine has no such service, so by default the local-player class is absent and Game
// Center answers every request at once; a service installed here (tests install a fake one)
// makes it present. Completions may run on any thread.

#include <functional>
#include <string>
#include <vector>

class GKLocalPlayerService
{
  public:
    virtual ~GKLocalPlayerService() {}
    virtual bool IsAuthenticated() = 0;
    virtual std::string GetAlias() = 0;
    virtual std::string GetPlayerID() = 0;
    virtual bool IsUnderage() = 0;
    // Signs the player in; completion(signedIn).
    virtual void Authenticate(std::function<void(bool)> completion) = 0;
    // The friends' player identifiers; completion(ids, error).
    virtual void LoadFriends(std::function<void(const std::vector<std::string>&, bool)> completion) = 0;
};

// Null: the local-player class does not exist at run time.
GKLocalPlayerService* GKGetLocalPlayerService();
void GKSetLocalPlayerService(GKLocalPlayerService* service);
