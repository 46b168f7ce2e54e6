#include "Runtime/Allocator/MemoryLabels.h"

// Constant-initialised with their numbers as well, so a label copied during static initialisation,
// before the manager first runs InitializeMemoryLabels, already holds the right value.
#define ORVEX_LABEL_DEFINE(name) MemLabelId kMem##name(kMem##name##Id);
ORVEX_MEMORY_LABELS(ORVEX_LABEL_DEFINE)
#undef ORVEX_LABEL_DEFINE

const char* const MemLabelName[kMemLabelCount] = {
#define ORVEX_LABEL_NAME(name) #name,
    ORVEX_MEMORY_LABELS(ORVEX_LABEL_NAME)
#undef ORVEX_LABEL_NAME
};

void InitializeMemoryLabels()
{
#define ORVEX_LABEL_INIT(name) kMem##name.label = kMem##name##Id;
    ORVEX_MEMORY_LABELS(ORVEX_LABEL_INIT)
#undef ORVEX_LABEL_INIT
}
