#include "platform/PlatformAnalytics.h"
