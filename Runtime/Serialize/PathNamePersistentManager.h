#pragma once

// The player's persistent manager: a path's file index is its position in the list of every path
// it was ever asked about. Paths match without regard to the case of the ASCII letters A to Z.

#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

class PathNamePersistentManager : public PersistentManager
{
  public:
    PathNamePersistentManager(int options, int cacheCount);
    ~PathNamePersistentManager() override;

    int InsertFileIdentifierInternal(FileIdentifier file, bool create) override;
    int InsertPathNameInternal(const std::string& path, bool create) override;
    // The path as first given; empty for an index never handed out.
    std::string PathIDToPathNameInternal(int index) override;
    FileIdentifier PathIDToFileIdentifierInternal(int index) override;

  private:
    std::map<std::string, int> m_PathToIndex; // keys with A-Z folded to a-z
    std::vector<std::string> m_Paths;
};

// Creates the manager (two cache blocks per file) and installs it; once, before any file is read.
void InitPathNamePersistentManager();
