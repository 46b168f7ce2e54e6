#include "Runtime/Misc/GiveDebuggerChanceToAttachIfRequired.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>

void GiveDebuggerChanceToAttachIfRequired()
{
    if (getenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr)
        return;
    // In place of a modal alert: the header on the console, dismissed by a line on standard input.
    printf_console("You can attach a debugger now if you want\n");
    fflush(stdout);
    int c;
    do
        c = fgetc(stdin);
    while (c != '\n' && c != EOF);
}
