#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/services/PlatformAnalytics.h"

namespace platform {

// The analytics services of an offline build: each sink appends JSON lines to its own file in the
// data directory, one object per event, flushed at once so a crash loses nothing already sent.
//
//   analytics_events.jsonl    {"seq":1,"time":"...Z","event":"LoginDays","param":"PassLevel","value":12}
//   attribution_events.jsonl  {"seq":1,"time":"...Z","kind":"init","appId":"...","devKey":"Ab3x...(22)"}
//                             {"seq":2,"time":"...Z","kind":"start","droppedBeforeStart":0}
//                             {"seq":3,"time":"...Z","kind":"event","event":"FirstEvent","values":{"Game":"1"}}
//
// "seq" counts the lines of the file, continuing across runs. The developer key is written only as
// a fingerprint. A file that cannot be opened or written costs one warning; events are still counted.
class JsonLinesAnalytics final : public PlatformAnalytics {
public:
    static constexpr const char* kEventsFile = "analytics_events.jsonl";
    static constexpr const char* kAttributionFile = "attribution_events.jsonl";

    explicit JsonLinesAnalytics(const std::filesystem::path& dataDir);

    void LogEvent(const std::string& name, const std::string& param, const std::string& value) override;
    void LogEvent(const std::string& name, const std::string& param, int value) override;
    void InitAttribution(const std::string& devKey, const std::string& appId) override;
    void StartAttribution() override;
    void SendAttributionEvent(const std::string& name,
                              const std::map<std::string, std::string>& values) override;

    // Enough to tell two keys apart in a log, too little to use: a few leading characters and the length.
    static std::string KeyFingerprint(const std::string& key);

    // Counted in memory whether or not the files could be written.
    int64_t EventsLogged() const { return eventsLogged; }
    int64_t AttributionEventsSent() const { return attributionSent; }
    int64_t DroppedBeforeStart() const { return droppedBeforeStart; }
    int64_t FailedWrites() const { return events.failedWrites + attribution.failedWrites; }
    bool IsAttributionStarted() const { return started; }
    bool IsWritingEvents() const { return events.open; }
    bool IsWritingAttribution() const { return attribution.open; }
    const std::filesystem::path& EventsPath() const { return events.path; }
    const std::filesystem::path& AttributionPath() const { return attribution.path; }

private:
    struct Sink {
        std::filesystem::path path;
        std::ofstream out;
        bool open = false;
        int64_t nextSeq = 1;
        int64_t failedWrites = 0;
    };

    static void Open(Sink& sink);
    static void Write(Sink& sink, nlohmann::ordered_json fields);

    Sink events;
    Sink attribution;
    bool initialized = false;
    bool started = false;
    bool warnedStartBeforeInit = false;
    int64_t eventsLogged = 0;
    int64_t attributionSent = 0;
    int64_t droppedBeforeStart = 0;
};

}  // namespace platform
