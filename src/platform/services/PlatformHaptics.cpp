#include "platform/services/PlatformHaptics.h"
