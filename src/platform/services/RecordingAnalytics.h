#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/services/PlatformAnalytics.h"

namespace platform {

enum class AnalyticsCallKind { LogString, LogInt, InitAttribution, StartAttribution, SendAttribution };

struct AnalyticsCall {
    AnalyticsCallKind kind = AnalyticsCallKind::LogString;
    std::string name;  // event name; the app id for InitAttribution
    std::string param;
    std::string value;  // LogString's value; the developer key for InitAttribution (held in memory only)
    int intValue = 0;   // LogInt
    std::map<std::string, std::string> values;  // SendAttribution

    bool operator==(const AnalyticsCall&) const = default;
};

// The test double: records every call in order and sends nothing. It does not drop attribution
// events before start, so a test sees exactly what the game sent and in which order.
class RecordingAnalytics final : public PlatformAnalytics {
public:
    void LogEvent(const std::string& name, const std::string& param, const std::string& value) override;
    void LogEvent(const std::string& name, const std::string& param, int value) override;
    void InitAttribution(const std::string& devKey, const std::string& appId) override;
    void StartAttribution() override;
    void SendAttributionEvent(const std::string& name,
                              const std::map<std::string, std::string>& values) override;

    const std::vector<AnalyticsCall>& Calls() const { return calls; }
    std::vector<AnalyticsCall> CallsOf(AnalyticsCallKind kind) const;
    void Clear() { calls.clear(); }

private:
    std::vector<AnalyticsCall> calls;
};

}  // namespace platform
