// The game in a browser page: a WebGL2 canvas, touch and mouse as the one finger, Web Audio,
// the save on IndexedDB (the page's pre-run mounts /save and restores it before main), pause
// while the page is hidden, and the frame loop on the browser's animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AutoPlayer.h"
#include "app/GameBoot.h"
#include "data/UserData.h"
#include "game/GameStateDump.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/services/SqlitePrefs.h"
#include "render/AudioMixer.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/SynthClip.h"
#include "units/MM_Player.h"
#include "web/FrameTimings.h"
#include "web/SyncedPrefs.h"
#include "web/TimedSceneRenderer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAssetDir = "/assets";
constexpr const char* kSaveDir = "/save";       // IndexedDB-backed
constexpr const char* kScratchDir = "/scratch";  // analytics lines: memory only, never stored

// --- page helpers (defined in the pre-run script, src/web/pre.js) ---------------------------

EM_JS(void, PageMessage, (const char* text), { garrisonPageMessage(UTF8ToString(text)); });
EM_JS(int, PageStorageRefused, (), { return garrisonStorageRefused() ? 1 : 0; });
EM_JS(void, PageSyncSave, (), { garrisonSyncSave(); });
EM_JS(void, PageOpenUrl, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
EM_JS(void, PageHideLoading, (), { garrisonHideLoading(); });
EM_JS(double, PageCanvasLeft, (), { return Module.canvas.getBoundingClientRect().left; });
EM_JS(double, PageCanvasTop, (), { return Module.canvas.getBoundingClientRect().top; });
EM_JS(double, PageCssWidth, (), { return Module.canvas.clientWidth || window.innerWidth; });
EM_JS(double, PageCssHeight, (), { return Module.canvas.clientHeight || window.innerHeight; });
EM_JS(char*, PageLanguage, (), {
    var text = (navigator.language || "en").replace("-", "_");
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// Web Audio pulls the game's mix through a script processor on the main thread, like the
// desktop's callback; the context starts suspended until the first touch (browsers' rule).
EM_JS(int, PageAudioOpen, (), {
    try {
        var Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return 0;
        var ctx = new Ctx();
        var node = ctx.createScriptProcessor(1024, 0, 2);
        var buffer = _malloc(1024 * 2 * 4);
        node.onaudioprocess = function(e) {
            var out = e.outputBuffer;
            var n = out.length;
            _garrison_mix(buffer, n);
            var mix = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + n * 2);
            var l = out.getChannelData(0), r = out.getChannelData(1);
            for (var i = 0; i < n; i++) { l[i] = mix[2 * i]; r[i] = mix[2 * i + 1]; }
        };
        node.connect(ctx.destination);
        Module.garrisonAudio = ctx;
        var wake = function() { if (ctx.state !== "closed" && !Module.garrisonHidden) ctx.resume(); };
        ["touchstart", "mousedown", "keydown"].forEach(function(t) { window.addEventListener(t, wake, true); });
        return ctx.sampleRate | 0;
    } catch (e) {
        return 0;
    }
});
EM_JS(void, PageAudioPause, (int paused), {
    Module.garrisonHidden = !!paused;
    var ctx = Module.garrisonAudio;
    if (!ctx) return;
    if (paused) ctx.suspend(); else ctx.resume();
});

// --- the game -------------------------------------------------------------------------------

struct WebGame {
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<platform::Renderer> renderer;
    std::unique_ptr<TimedSceneRenderer> sceneRenderer;
    FrameTimings timings;
    std::unique_ptr<AutoPlayer> autoPlayer;
    std::unique_ptr<platform::AudioMixer> mixer;
    std::map<std::string, std::shared_ptr<const platform::PcmClip>> clips;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    bool saving = false;  // false when the browser refused storage: the game runs unsaved
    bool paused = false;
    double lastTime = 0;
    long frames = 0;
    int fingerId = -1;  // the touch that is the finger; others only count
    bool mouseDown = false;
    glm::ivec2 drawable{0, 0};
    std::string stateText;
    // Milliseconds since the page began: main entered, content checked and scene loaded, GL ready,
    // first frame drawn (the measuring script splits the first-frame time with these).
    double mainAt = 0, bootedAt = 0, glReadyAt = 0, firstFrameAt = 0;
};

WebGame* game = nullptr;

void Fail(const std::string& line) {
    spdlog::error("{}", line);
    PageMessage(line.c_str());
}

void* GlProc(const char* name) { return emscripten_webgl_get_proc_address(name); }

bool OpenSave(WebGame& g, std::string& error) {
    if (!g.saving) {
        g.platform->SetPrefs(std::make_unique<platform::MemoryPrefs>());
        return true;
    }
    auto store = platform::SqlitePrefs::Open(kSaveDir, error);
    if (!store) return false;
    g.platform->SetPrefs(std::make_unique<SyncedPrefs>(std::move(store), [] { PageSyncSave(); }));
    return true;
}

void OpenAudio(WebGame& g) {
    const int rate = PageAudioOpen();
    g.mixer = std::make_unique<platform::AudioMixer>(rate > 0 ? rate : 48000, 16);
    if (rate <= 0) return;  // no Web Audio: silent
    for (platform::SoundKind kind : platform::kAllSoundKinds)
        g.clips[platform::SoundName(kind)] =
            std::make_shared<const platform::PcmClip>(platform::SynthClip(platform::SoundPreset(kind), rate));
    platform::PlatformAudio::Sink sink;
    sink.play = [&g](const std::string& name, float volume) {
        auto it = g.clips.find(name);
        if (it != g.clips.end()) g.mixer->Play(it->second, volume);
    };
    sink.setGlobalVolume = [&g](float volume) { g.mixer->SetVolume(volume); };
    g.platform->Audio().SetSink(std::move(sink));
}

// The canvas backing store is its CSS size, not times the pixel ratio: a phone's 3x would fill
// nine times the pixels for flat low-poly shapes that gain little from them. The interface and
// the finger work in CSS pixels too, like the desktop's window points.
void FollowCanvasSize(WebGame& g) {
    const double cssW = PageCssWidth(), cssH = PageCssHeight();
    const glm::ivec2 want{std::max(1, static_cast<int>(cssW + 0.5)), std::max(1, static_cast<int>(cssH + 0.5))};
    if (want != g.drawable) {
        emscripten_set_canvas_element_size("#canvas", want.x, want.y);
        g.drawable = want;
        g.platform->Ui().SetScreenSize(static_cast<int>(cssW + 0.5), static_cast<int>(cssH + 0.5));
        g.sceneRenderer->SetDrawable(want);
    }
}

void SetPaused(WebGame& g, bool paused) {
    if (g.paused == paused) return;
    g.paused = paused;
    if (paused) {
        // The finger is lost with the page: it clicks nothing.
        g.platform->Input().PointerCancel();
        g.platform->Input().SetTouchCount(0);
        g.fingerId = -1;
        g.mouseDown = false;
    }
    g.platform->App().SendPause(paused);
    g.mixer->SetMuted(paused);
    PageAudioPause(paused ? 1 : 0);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (game) SetPaused(*game, e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!game || game->paused) return EM_TRUE;
    platform::PlatformInput& input = game->platform->Input();
    int down = 0;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        const bool ending = (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) && t.isChanged;
        if (!ending) ++down;
    }
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const float x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && game->fingerId < 0) {
            game->fingerId = t.identifier;
            input.PointerDown(x, y);
        } else if (t.identifier == game->fingerId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) input.PointerMove(x, y);
            else if (type == EMSCRIPTEN_EVENT_TOUCHEND) { input.PointerUp(x, y); game->fingerId = -1; }
            else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) { input.PointerCancel(); game->fingerId = -1; }
        }
    }
    input.SetTouchCount(down);
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!game || game->paused || game->fingerId >= 0) return EM_FALSE;
    platform::PlatformInput& input = game->platform->Input();
    // Moves and releases are heard on the whole window (a drag may leave the canvas), so
    // positions are taken from the page and made relative to the canvas.
    const float x = static_cast<float>(e->clientX - PageCanvasLeft());
    const float y = static_cast<float>(e->clientY - PageCanvasTop());
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
        game->mouseDown = true;
        input.PointerDown(x, y);
        input.SetTouchCount(1);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && game->mouseDown) {
        input.PointerMove(x, y);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && game->mouseDown && e->button == 0) {
        game->mouseDown = false;
        input.PointerUp(x, y);
        input.SetTouchCount(0);
    }
    return EM_TRUE;
}

void Frame() {
    WebGame& g = *game;
    const double now = emscripten_performance_now() / 1000.0;
    const double interval = now - g.lastTime;
    double dt = interval;
    g.lastTime = now;
    if (g.paused) return;
    if (dt <= 0 || dt > 0.25) dt = 1.0 / 60.0;  // the first frame, or back from a stall
    FollowCanvasSize(g);
    const double start = emscripten_get_now();
    g.platform->Frame(dt);
    FrameTimings::Sample sample;
    sample.intervalMs = interval * 1000.0;
    g.sceneRenderer->TakeTimes(sample.fillMs, sample.drawMs);
    sample.simMs = emscripten_get_now() - start - sample.fillMs - sample.drawMs;
    g.timings.Add(sample);
    if (++g.frames == 1) {
        g.firstFrameAt = emscripten_performance_now();
        PageHideLoading();
    }
}

// The desktop's boot: the content is checked before the save is opened.
bool Boot(WebGame& g, bool autoplay, std::string& error) {
    GameBoot::ContextOptions context;
    context.assetDir = kAssetDir;
    context.seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^
                   static_cast<uint64_t>(emscripten_random() * 4294967296.0);
    char* lang = PageLanguage();
    context.deviceLanguage = lang;
    free(lang);
    g.platform = GameBoot::CreateContext(context);
    g.platform->App().SetUrlOpener([](const std::string& url) {
        PageOpenUrl(url.c_str());
        return true;
    });
    GameBoot boot(*g.platform, kAssetDir);
    if (!boot.CheckContent(true, error)) return false;
    if (!OpenSave(g, error)) return false;
    std::error_code ec;
    fs::create_directories(kScratchDir, ec);
    boot.ConnectServices(kScratchDir);
    if (!boot.LoadStartScene("Start", error)) return false;
    if (autoplay) {
        g.autoPlayer = std::make_unique<AutoPlayer>(*g.platform);
        g.platform->Input().SetSource(g.autoPlayer.get());
    }
    return true;
}

nlohmann::json PrefsJson(const platform::PlatformPrefs& prefs) {
    nlohmann::json out = nlohmann::json::object();
    for (const platform::PrefsEntry& e : prefs.Entries()) {
        if (e.type == platform::PrefsType::Int) out[e.key] = e.intValue;
        else if (e.type == platform::PrefsType::Float) out[e.key] = e.floatValue;
        else out[e.key] = e.stringValue;
    }
    return out;
}

}  // namespace

extern "C" {

// The running game for the browser tests: the state dump, the saved keys, the commander.
EMSCRIPTEN_KEEPALIVE const char* garrison_state_json() {
    if (!game || !game->platform) return "{}";
    nlohmann::json state;
    state["frames"] = game->frames;
    state["saving"] = game->saving;
    state["paused"] = game->paused;
    state["bootMs"] = {{"main", game->mainAt}, {"booted", game->bootedAt}, {"glReady", game->glReadyAt},
                       {"firstFrame", game->firstFrameAt}};
    state["prefs"] = PrefsJson(game->platform->Prefs());
    state["recentLevel"] = UserData::GetRecentLevel();
    state["game"] = GameStateDump::Build();
    if (MM_Player::instance) {
        const glm::vec3 p = MM_Player::instance->Object().Position();
        state["commander"] = {p.x, p.y, p.z};
    }
    if (game->autoPlayer) state["autoplay"] = game->autoPlayer->Activity();
    if (game->renderer) {
        const platform::RenderStats& r = game->renderer->LastStats();
        state["render"] = {{"drawCalls", r.drawCalls}, {"meshInstances", r.meshInstances}, {"meshTriangles", r.meshTriangles},
                           {"shadowBlobs", r.shadowBlobs}, {"uiQuads", r.uiQuads}, {"drawable", {game->drawable.x, game->drawable.y}}};
    }
    game->stateText = state.dump();
    return game->stateText.c_str();
}

// Where the frames since the last call went (see FrameTimings).
EMSCRIPTEN_KEEPALIVE const char* garrison_frame_stats() {
    if (!game) return "{}";
    game->stateText = game->timings.Summary();
    return game->stateText.c_str();
}

EMSCRIPTEN_KEEPALIVE int garrison_storage_ready() { return game && game->saving ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void garrison_mix(float* out, int frames) {
    if (game && game->mixer) game->mixer->Mix(out, frames, 2);
    else std::fill(out, out + frames * 2, 0.0f);
}

}  // extern "C"

int main(int argc, char** argv) {
    platform::UseStandardErrorLog();
    platform::SetLogLevel(spdlog::level::warn);
    bool autoplay = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--autoplay") autoplay = true;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    // Multisampling cost a third of the frame rate in a software rasteriser, for the edges of
    // low-poly shapes.
    attrs.antialias = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    static WebGame instance;
    game = &instance;
    game->mainAt = emscripten_performance_now();
    game->gl = emscripten_webgl_create_context("#canvas", &attrs);
    if (game->gl <= 0) {
        Fail("This browser cannot run the game: it has no WebGL2.");
        return 0;
    }
    emscripten_webgl_make_context_current(game->gl);

    game->saving = PageStorageRefused() == 0;
    std::string error;
    if (!Boot(*game, autoplay, error)) {
        Fail(error);
        return 0;
    }
    game->bootedAt = emscripten_performance_now();
    platform::RendererOptions ro;
    ro.assetDirectory = kAssetDir;
    game->renderer = platform::Renderer::Create(ro, &GlProc, error);
    if (!game->renderer) {
        Fail("This browser cannot run the game: " + error);
        return 0;
    }
    game->sceneRenderer =
        std::make_unique<TimedSceneRenderer>(game->platform->Scene(), &game->platform->Ui(), game->renderer.get());
    game->glReadyAt = emscripten_performance_now();
    OpenAudio(*game);
    game->platform->App().SetSleepTimeout(platform::PlatformApp::SleepTimeout::NeverSleep);
    FollowCanvasSize(*game);

    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &OnVisibility);
    emscripten_set_touchstart_callback("#canvas", nullptr, EM_FALSE, &OnTouch);
    emscripten_set_touchmove_callback("#canvas", nullptr, EM_FALSE, &OnTouch);
    emscripten_set_touchend_callback("#canvas", nullptr, EM_FALSE, &OnTouch);
    emscripten_set_touchcancel_callback("#canvas", nullptr, EM_FALSE, &OnTouch);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_FALSE, &OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, &OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, &OnMouse);
    if (EM_ASM_INT({ return document.hidden ? 1 : 0; })) SetPaused(*game, true);

    game->lastTime = emscripten_performance_now() / 1000.0;
    emscripten_set_main_loop(&Frame, 0, 0);
    return 0;
}
