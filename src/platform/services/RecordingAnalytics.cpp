/*
 * Turns each analytics call into an AnalyticsCall and appends it to one list, so the order across
 * loggers and attribution is kept. Tests read the whole list or filter it by kind.
 */
#include "platform/services/RecordingAnalytics.h"

namespace platform {

void RecordingAnalytics::LogEvent(const std::string& name, const std::string& param,
                                  const std::string& value) {
    calls.push_back(AnalyticsCall{AnalyticsCallKind::LogString, name, param, value, 0, {}});
}

void RecordingAnalytics::LogEvent(const std::string& name, const std::string& param, int value) {
    // Fields a call does not use stay empty or zero, so a test can compare whole records with ==.
    calls.push_back(AnalyticsCall{AnalyticsCallKind::LogInt, name, param, {}, value, {}});
}

void RecordingAnalytics::InitAttribution(const std::string& devKey, const std::string& appId) {
    calls.push_back(AnalyticsCall{AnalyticsCallKind::InitAttribution, appId, {}, devKey, 0, {}});
}

void RecordingAnalytics::StartAttribution() {
    calls.push_back(AnalyticsCall{AnalyticsCallKind::StartAttribution, {}, {}, {}, 0, {}});
}

void RecordingAnalytics::SendAttributionEvent(const std::string& name,
                                              const std::map<std::string, std::string>& values) {
    calls.push_back(AnalyticsCall{AnalyticsCallKind::SendAttribution, name, {}, {}, 0, values});
}

// Returns copies in call order, which stay valid after Clear or further calls; the result is empty
// when none match.
std::vector<AnalyticsCall> RecordingAnalytics::CallsOf(AnalyticsCallKind kind) const {
    std::vector<AnalyticsCall> out;
    for (const AnalyticsCall& call : calls)
        if (call.kind == kind) out.push_back(call);
    return out;
}

}  // namespace platform
