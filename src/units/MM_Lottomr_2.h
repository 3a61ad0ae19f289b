#pragma once
#include "platform/core/Behaviour.h"

// Marks the template of the second weapon kind that launches nothing.
class MM_Lottomr_2 : public platform::Behaviour {};
