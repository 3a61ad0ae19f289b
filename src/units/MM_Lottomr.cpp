#include "units/MM_Lottomr.h"
