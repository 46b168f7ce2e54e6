#pragma once

// Services over the transfer kinds: an object's type tree, and an object written to and read
// back from a byte array in memory.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class Object;
class TypeTree;
template <class T, size_t Align> class dynamic_array;

// Resets tree and fills it from the object's Transfer, with byte offsets inside the object.
void GenerateTypeTree(Object& object, TypeTree& tree, int flags = 0);
// Empties output and writes the object's streamed form into it, exactly the bytes written.
void WriteObjectToVector(Object& object, dynamic_array<UInt8, 16>* output, int flags = 0);
// Reads the object back from data with the object's memory label; reading fewer bytes than the
// array holds is not reported, reading past its end is.
void ReadObjectFromVector(Object* object, const dynamic_array<UInt8, 16>& data, int flags = 0);

// The object's CheckConsistency, then its AwakeFromLoad with mode 0.
void CompletedReadObjectFromVector(Object& object);
// Copies the source's serialized state into the destination of the same class and layout, without
// the game-object links, then wakes the destination (mode 4). Mismatches change nothing and log
// "Source and Destination Types do not match".
void CopySerialized(Object& source, Object& destination);
// The object and everything reached from it through hierarchy links (a game object's components,
// a component's game object, a transform's children), loading what is not loaded. The array form
// is in ascending instance-ID order.
void CollectPPtrs(Object& object, std::set<int>* collection);
void CollectPPtrs(Object& object, std::vector<Object*>& collection);

// Registers the rename under every non-abstract class derived from typeName, itself included.
void RegisterAllowNameConversionInDerivedTypes(const char* typeName, const char* oldName,
                                               const char* newName);

// Appends the characters and one zero byte.
void WriteString(const std::string& text, dynamic_array<UInt8, 16>& data);
// The text from the cursor to the next zero byte, the cursor then one past it. Without a zero
// byte before end the text runs to end, the cursor stops at end and the result is false.
bool ReadString(std::string& text, const UInt8*& cursor, const UInt8* end);
