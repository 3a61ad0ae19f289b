/*
 * Collects frame samples and boils them down to a short JSON text. Summary() loads one field at a
 * time into a shared scratch vector, because picking a quantile reorders the values, and then
 * empties the samples.
 */
#include "web/FrameTimings.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value below which the given share of the values lie (nearest rank).
double Quantile(std::vector<double>& values, double share) {
    if (values.empty()) return 0.0;
    // Ten values with a share of 0.9 give rank 9, the largest; min keeps a share of 1 inside the
    // list.
    const size_t rank = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    // Only the wanted rank has to be in place, so a full sort is not needed.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

}  // namespace

void FrameTimings::Add(const Sample& sample) {
    // A tab left open without anyone asking keeps a bounded list.
    if (samples.size() >= 100000) samples.clear();
    samples.push_back(sample);
}

std::string FrameTimings::Summary() {
    std::string out = "{\"frames\":" + std::to_string(samples.size());
    std::vector<double> values;
    values.reserve(samples.size());
    const auto add = [&](const char* name, double Sample::*field) {
        values.clear();
        for (const Sample& s : samples) values.push_back(s.*field);
        const double median = Quantile(values, 0.5), p90 = Quantile(values, 0.9);
        char text[96];
        std::snprintf(text, sizeof text, ",\"%s\":[%.3f,%.3f]", name, median, p90);
        out += text;
    };
    add("intervalMs", &Sample::intervalMs);
    add("simMs", &Sample::simMs);
    add("fillMs", &Sample::fillMs);
    add("drawMs", &Sample::drawMs);
    samples.clear();
    return out + "}";
}
