#pragma once

// The diagnostics of one shader parse: an ordered set without duplicates, so the same message
// reported twice at one line is kept once. Belongs to the parse that fills it (main thread).

#include <set>
#include <string>

class ShaderErrors
{
  public:
    struct ShaderError
    {
        std::string message;
        std::string messageDetails;
        std::string file;
        int tag;
        int line; // 0 or below: no line (-1 for the whole shader)
        bool warning;
        bool programError; // from compiling a program; survives ClearNonProgramErrors

        // Errors before warnings, then file, line, tag and message; details and the program flag
        // take no part, so of two entries equal on those the first added stays.
        bool operator<(const ShaderError& other) const;
    };
    typedef std::set<ShaderError> ErrorContainer;

    void AddShaderError(const std::string& message, int line, bool warning, bool programError = false);
    void ClearNonProgramErrors();
    // Some entry is an error, not a warning.
    bool HasErrors() const;
    // Every entry to the log, in set order, against objectID; context is not read.
    void LogErrors(const char* shaderName, const char* file, const void* context, int objectID) const;

    const ErrorContainer& GetErrors() const { return m_Errors; }

  private:
    ErrorContainer m_Errors;
};
