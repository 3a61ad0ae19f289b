/*
 * Evaluates the UI's easing curves by looking each one up in a single table. GetEaseAction samples
 * a curve directly, ToEngineEase hands over the engine's matching ease, and Names lists the
 * labels. All three read kRows, so a new curve needs its enum value, its row and kCount changed
 * together.
 */
#include "ui/EaseAction.h"

namespace {

using platform::Ease;

// One row per curve, found by position: method is not checked against the index, so the rows must
// stay in enum order. engine is read only where hasEngine is true.
struct EaseRow {
    EaseActionMethod method;
    const char* name;
    Ease engine;
    bool hasEngine;
};

// The one mapping from the UI's names to the engine's curves.
// clang-format off
constexpr EaseRow kRows[EaseAction::kCount] = {
    {EaseActionMethod::Linear, "Linear", Ease::Linear, true},
    {EaseActionMethod::Spring, "Spring", Ease::Linear, false},
    {EaseActionMethod::InQuad, "InQuad", Ease::InQuad, true},
    {EaseActionMethod::OutQuad, "OutQuad", Ease::OutQuad, true},
    {EaseActionMethod::InOutQuad, "InOutQuad", Ease::InOutQuad, true},
    {EaseActionMethod::InCubic, "InCubic", Ease::InCubic, true},
    {EaseActionMethod::OutCubic, "OutCubic", Ease::OutCubic, true},
    {EaseActionMethod::InOutCubic, "InOutCubic", Ease::InOutCubic, true},
    {EaseActionMethod::InQuart, "InQuart", Ease::InQuart, true},
    {EaseActionMethod::OutQuart, "OutQuart", Ease::OutQuart, true},
    {EaseActionMethod::InOutQuart, "InOutQuart", Ease::InOutQuart, true},
    {EaseActionMethod::InQuint, "InQuint", Ease::InQuint, true},
    {EaseActionMethod::OutQuint, "OutQuint", Ease::OutQuint, true},
    {EaseActionMethod::InOutQuint, "InOutQuint", Ease::InOutQuint, true},
    {EaseActionMethod::InSine, "InSine", Ease::InSine, true},
    {EaseActionMethod::OutSine, "OutSine", Ease::OutSine, true},
    {EaseActionMethod::InOutSine, "InOutSine", Ease::InOutSine, true},
    {EaseActionMethod::InExpo, "InExpo", Ease::InExpo, true},
    {EaseActionMethod::OutExpo, "OutExpo", Ease::OutExpo, true},
    {EaseActionMethod::InOutExpo, "InOutExpo", Ease::InOutExpo, true},
    {EaseActionMethod::InCirc, "InCirc", Ease::InCirc, true},
    {EaseActionMethod::OutCirc, "OutCirc", Ease::OutCirc, true},
    {EaseActionMethod::InOutCirc, "InOutCirc", Ease::InOutCirc, true},
    {EaseActionMethod::InBounce, "InBounce", Ease::InBounce, true},
    {EaseActionMethod::OutBounce, "OutBounce", Ease::OutBounce, true},
    {EaseActionMethod::InOutBounce, "InOutBounce", Ease::InOutBounce, true},
    {EaseActionMethod::InBack, "InBack", Ease::InBack, true},
    {EaseActionMethod::OutBack, "OutBack", Ease::OutBack, true},
    {EaseActionMethod::InOutBack, "InOutBack", Ease::InOutBack, true},
    {EaseActionMethod::InElastic, "InElastic", Ease::InElastic, true},
    {EaseActionMethod::OutElastic, "OutElastic", Ease::OutElastic, true},
    {EaseActionMethod::InOutElastic, "InOutElastic", Ease::InOutElastic, true},
};
// clang-format on

const EaseRow* RowOf(EaseActionMethod method) {
    const int i = static_cast<int>(method);
    // The number may come from a template file, so -1 or 32 gives null here instead of reading
    // outside the table.
    if (i < 0 || i >= EaseAction::kCount) return nullptr;
    return &kRows[i];
}

}  // namespace

float EaseAction::GetEaseAction(EaseActionMethod method, float t) {
    const EaseRow* row = RowOf(method);
    // Spring must be caught first, or it would be drawn with the Linear in its row. A value with
    // no row falls through to Linear below.
    if (row && !row->hasEngine) return platform::SpringValue(t);
    return platform::EaseValue(row ? row->engine : Ease::Linear, t);
}

bool EaseAction::ToEngineEase(EaseActionMethod method, platform::Ease& out) {
    const EaseRow* row = RowOf(method);
    // out is left untouched on failure, so the caller has to test the result before using it.
    if (!row || !row->hasEngine) return false;
    out = row->engine;
    return true;
}

const std::vector<std::string>& EaseAction::Names() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const EaseRow& row : kRows) n.emplace_back(row.name);
        return n;
    }();
    return names;
}
