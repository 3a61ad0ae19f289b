#pragma once
#include <map>
#include <string>

namespace platform {

// The two analytics services the game reports to: a plain event logger, and an attribution
// service that must be initialised and started before it accepts events. Sending never fails
// towards the game: a sink that cannot write keeps running and the game does not notice.
class PlatformAnalytics {
public:
    virtual ~PlatformAnalytics() = default;

    // Plain logger: one event with one parameter.
    virtual void LogEvent(const std::string& name, const std::string& param, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& param, int value) = 0;

    // Attribution service. The developer key is a secret setting: implementations never store it in
    // the clear. Events sent before StartAttribution() are dropped, as such services do.
    virtual void InitAttribution(const std::string& devKey, const std::string& appId) = 0;
    virtual void StartAttribution() = 0;
    virtual void SendAttributionEvent(const std::string& name,
                                      const std::map<std::string, std::string>& values) = 0;
};

}  // namespace platform
