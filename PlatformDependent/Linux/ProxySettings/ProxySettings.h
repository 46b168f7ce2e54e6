#pragma once

// The system's proxy settings for a URL: on this machine they are the environment's, read by the
// platform's lookup (one definition, which the web requests and the platform shell share).

#include "PlatformDependent/Linux/PlatformUtilities/HttpProxy.h"
