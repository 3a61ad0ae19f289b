#pragma once
#include <string>
#include <vector>

// Where the browser's frames go, for the measuring script: per frame the time between animation
// frames, the engine's frame without the draw, building the draw list and issuing the GL calls.
// Summary() gives the medians and 90th percentiles since the last call, then starts afresh.
class FrameTimings {
public:
    struct Sample {
        double intervalMs = 0;  // since the previous animation frame
        double simMs = 0;       // the engine's frame, less the draw below
        double fillMs = 0;      // walking the scene into the draw list
        double drawMs = 0;      // issuing the draw list's GL calls
    };

    void Add(const Sample& sample);
    // {"frames":n,"intervalMs":[median,p90],"simMs":[..],"fillMs":[..],"drawMs":[..]}
    std::string Summary();

private:
    std::vector<Sample> samples;
};
