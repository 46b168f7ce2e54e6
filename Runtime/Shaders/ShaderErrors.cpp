/*
 * Collects what a shader parse reports and writes it to the log. The comparison operator does
 * double duty: it orders the set, and two entries of which neither sorts before the other count as
 * one, so the fields it reads decide what is a duplicate. LogErrors then walks that order.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
enum
{
    kShaderWarningLogMode = 0x40084,
    kShaderErrorLogMode = 0x40044,
};

// Byte-wise over the common prefix, then the shorter first.
int CompareBytes(const std::string& a, const std::string& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = common > 0 ? memcmp(a.data(), b.data(), common) : 0;
    if (order != 0)
        return order;
    if (a.size() == b.size())
        return 0;
    // With an equal prefix the length decides: "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}
} // namespace

bool ShaderErrors::ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (const int order = CompareBytes(file, other.file))
        return order < 0;
    if (line != other.line)
        return line < other.line;
    if (tag != other.tag)
        return tag < other.tag;
    return CompareBytes(message, other.message) < 0;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message;
    // File and details stay empty here, so entries made by this method can differ only in warning,
    // line, message and the program flag.
    error.tag = -1;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    // An equal entry already present wins, its programError flag included: added first with true
    // and then with false, it stays true.
    m_Errors.insert(error);
}

void ShaderErrors::ClearNonProgramErrors()
{
    for (ErrorContainer::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase hands back the next entry; incrementing the erased iterator instead would be
        // undefined.
        if (!it->programError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
        if (!error.warning)
            return true;
    return false;
}

void ShaderErrors::LogErrors(const char* shaderName, const char* file, const void* context,
                             int objectID) const
{
    for (const ShaderError& error : m_Errors)
    {
        std::string text = Format("Shader %s in '%s': %s", error.warning ? "warning" : "error", shaderName,
                                  error.message.c_str());
        const char* logFile = file;
        // A file without a positive line is left out of the text, and the log call keeps the
        // caller's file.
        if (error.line > 0)
        {
            if (!error.file.empty())
            {
                text += Format(" at %s(%i)", error.file.c_str(), error.line);
                logFile = error.file.c_str();
            }
            else
                text += Format(" at line %i", error.line);
        }
        if (!error.messageDetails.empty())
            text += "\n\n" + error.messageDetails;
        DebugStringToFile(text.c_str(), 0, logFile, error.line,
                          error.warning ? kShaderWarningLogMode : kShaderErrorLogMode, objectID, objectID);
    }
}
