#include "platform/PlatformHaptics.h"
