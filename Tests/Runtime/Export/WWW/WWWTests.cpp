#include "Runtime/Export/WWW/WWW.h"
