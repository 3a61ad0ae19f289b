#include "data/StaticData.h"
