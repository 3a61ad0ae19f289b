#include "platform/services/PlatformAnalytics.h"
