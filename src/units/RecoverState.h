#pragma once

// The commander's health regeneration: recently hurt, regenerating, or full.
enum class RecoverState : int { Harm = 0, Recover = 1, FullBlood = 2 };
