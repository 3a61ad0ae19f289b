/*
 * Appends analytics and attribution records to two JSON Lines files through one shared write path.
 * The constructor opens both sinks, scanning what each file already holds to find its next
 * sequence number. Logging calls update their counters or flags, then hand their fields to Write,
 * which numbers, stamps and flushes the line. Attribution must be initialised, then started,
 * before its events are written. Nothing here locks, so calls from several threads need outside
 * synchronisation.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <system_error>

namespace platform {

namespace {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);  // a failure shows up as the open failing below
    events.path = dataDir / kEventsFile;
    attribution.path = dataDir / kAttributionFile;
    Open(events);
    Open(attribution);
}

void JsonLinesAnalytics::Open(Sink& sink) {
    // Count the lines already there so "seq" goes on from the last run, and note whether a killed
    // run left its last line unfinished: appending to it would spoil the next line as well.
    int64_t lines = 0;
    bool unfinished = false;
    {
        std::ifstream in(sink.path, std::ios::binary);
        char buffer[8192];
        while (in) {
            in.read(buffer, sizeof buffer);
            const std::streamsize n = in.gcount();
            for (std::streamsize i = 0; i < n; ++i)
                if (buffer[i] == '\n') ++lines;
            // Overwritten by each block, so it ends up describing the file's last byte. The final
            // read may return 0 bytes, and indexing n - 1 would then leave the buffer.
            if (n > 0) unfinished = buffer[n - 1] != '\n';
        }
    }
    sink.out.open(sink.path, std::ios::app | std::ios::binary);
    if (!sink.out) {
        spdlog::warn("analytics: cannot open {} for writing; its events are counted but not kept",
                     sink.path.string());
        return;
    }
    sink.open = true;
    if (unfinished) {
        sink.out << '\n';
        ++lines;
    }
    // With three whole lines and a cut one, the count is 3, the added newline makes it 4, and the
    // next record gets 5.
    sink.nextSeq = lines + 1;
}

void JsonLinesAnalytics::Write(Sink& sink, nlohmann::ordered_json fields) {
    nlohmann::ordered_json line;
    line["seq"] = sink.nextSeq++;
    line["time"] = UtcNow();
    // Copied after "seq" and "time" because ordered_json keeps insertion order, so those two lead
    // each line.
    for (auto& [key, value] : fields.items()) line[key] = std::move(value);
    if (!sink.open) return;
    // Names come from game code and content; a stray byte that is not UTF-8 must not throw here.
    sink.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    sink.out.flush();
    if (!sink.out) {
        if (sink.failedWrites == 0)
            spdlog::warn("analytics: writing {} failed; later events are counted but may be lost",
                         sink.path.string());
        ++sink.failedWrites;
        // A stream in a failed state ignores further output, so the state is reset to let the next
        // record try again.
        sink.out.clear();
    }
}

void JsonLinesAnalytics::LogEvent(const std::string& name, const std::string& param,
                                  const std::string& value) {
    ++eventsLogged;
    Write(events, {{"event", name}, {"param", param}, {"value", value}});
}

void JsonLinesAnalytics::LogEvent(const std::string& name, const std::string& param, int value) {
    ++eventsLogged;
    Write(events, {{"event", name}, {"param", param}, {"value", value}});
}

void JsonLinesAnalytics::InitAttribution(const std::string& devKey, const std::string& appId) {
    initialized = true;
    Write(attribution, {{"kind", "init"}, {"appId", appId}, {"devKey", KeyFingerprint(devKey)}});
}

void JsonLinesAnalytics::StartAttribution() {
    if (!initialized) {
        if (!warnedStartBeforeInit)
            spdlog::warn("analytics: attribution started before it was initialised; ignored");
        warnedStartBeforeInit = true;
        return;
    }
    // A repeated start writes nothing, which keeps the single "start" record and its dropped count
    // as they were.
    if (started) return;
    started = true;
    Write(attribution, {{"kind", "start"}, {"droppedBeforeStart", droppedBeforeStart}});
}

void JsonLinesAnalytics::SendAttributionEvent(const std::string& name,
                                              const std::map<std::string, std::string>& values) {
    // Early events are dropped, not queued; only their number survives, in the "start" record.
    if (!started) {
        ++droppedBeforeStart;
        return;
    }
    ++attributionSent;
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) map[key] = value;
    Write(attribution, {{"kind", "event"}, {"event", name}, {"values", std::move(map)}});
}

// The division rounds down: a key of 22 characters shows 4, one of 7 shows 1, and one under 4
// shows only its length.
std::string JsonLinesAnalytics::KeyFingerprint(const std::string& key) {
    // A quarter at most, so a short key is not given away whole.
    const size_t shown = std::min<size_t>(4, key.size() / 4);
    return fmt::format("{}...({})", key.substr(0, shown), key.size());
}

}  // namespace platform
