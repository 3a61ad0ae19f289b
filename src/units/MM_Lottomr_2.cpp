#include "units/MM_Lottomr_2.h"
