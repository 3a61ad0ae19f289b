/*
 * Turns a time into an eased number or point: both getters reduce the time to a clamped share of
 * maxTime and put a value through the EaseAction curve that easeType selects.
 */
#include "ui/EaseAinmationDrive.h"

#include <algorithm>

EaseAinmationDrive::EaseAinmationDrive(float _maxTime, float _startNum, float _overNum,
                                       EaseActionMethod _easeType)
    : maxTime(_maxTime), startNum(_startNum), overNum(_overNum), easeType(_easeType) {}

EaseAinmationDrive::EaseAinmationDrive(float _maxTime, glm::vec3 _startPos, glm::vec3 _overPos,
                                       EaseActionMethod _easeType)
    : maxTime(_maxTime), startVector(_startPos), overVector(_overPos), easeType(_easeType) {}

float EaseAinmationDrive::Fraction(float time) const {
    // A zero-length run is already at its end rather than dividing by zero.
    if (!(maxTime > 0)) return 1;
    return std::clamp(time, 0.0f, maxTime) / maxTime;
}

float EaseAinmationDrive::getProgress(float time) const {
    // The number is interpolated first and eased afterwards, so startNum and overNum are positions
    // on the curve, not limits of the result.
    return EaseAction::GetEaseAction(easeType, startNum + Fraction(time) * (overNum - startNum));
}

glm::vec3 EaseAinmationDrive::GetValueForVector3(float time) const {
    return startVector + (overVector - startVector) * EaseAction::GetEaseAction(easeType, Fraction(time));
}
