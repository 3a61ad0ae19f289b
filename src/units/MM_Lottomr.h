#pragma once
#include "platform/core/Behaviour.h"

// Marks the template of a weapon kind that launches nothing.
class MM_Lottomr : public platform::Behaviour {};
