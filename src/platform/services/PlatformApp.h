#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What the game asks of the device: language, date, screen sleep, culture, reachability,
// opening a URL, pause and resume. Every value the tests or the command line need is settable.
class PlatformApp {
public:
    PlatformApp() = default;
    ~PlatformApp();
    PlatformApp(const PlatformApp&) = delete;
    PlatformApp& operator=(const PlatformApp&) = delete;

    enum class SleepTimeout { SystemSetting, NeverSleep };

    // A language name ("English", "ChineseSimplified", "ChineseTraditional", "French", ...).
    const std::string& DeviceLanguage() const { return deviceLanguage; }
    void SetDeviceLanguage(const std::string& language) { deviceLanguage = language; }
    // Accepts a language name or a locale code such as en_US, zh_CN, zh_TW, fr_FR.UTF-8;
    // returns false (and changes nothing) for text that is neither.
    bool SetDeviceLanguageFrom(const std::string& nameOrLocale);
    // The language of the user's environment (LANG / LC_ALL), English when unknown.
    static std::string LanguageFromEnvironment();

    // Today's local date as "yyyy-MM-dd"; a set date wins over the clock.
    std::string Today() const;
    void SetToday(const std::string& yyyyMmDd) { todayOverride = yyyyMmDd; }
    static bool IsValidDate(const std::string& yyyyMmDd);

    void SetSleepTimeout(SleepTimeout value) { sleepTimeout = value; }
    SleepTimeout GetSleepTimeout() const { return sleepTimeout; }
    // Number and date formatting never follow the user's locale.
    void UseInvariantCulture();
    bool IsInvariantCulture() const { return invariantCulture; }

    bool InternetReachable() const { return internetReachable; }
    void SetInternetReachable(bool value) { internetReachable = value; }

    // Opens the URL with the desktop's opener, argv form, never through a shell. Only
    // http(s) URLs are opened. Tests set an opener that records instead.
    bool OpenUrl(const std::string& url);
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener = std::move(opener); }
    const std::vector<std::string>& OpenedUrls() const { return openedUrls; }

    // Pause and resume (window minimised or focus lost, and back).
    void AddPauseListener(std::function<void(bool paused)> listener) { pauseListeners.push_back(std::move(listener)); }
    void SendPause(bool paused);
    bool IsPaused() const { return paused; }

private:
    std::string deviceLanguage = "English";
    std::string todayOverride;
    SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
    bool invariantCulture = false;
    bool internetReachable = true;
    bool paused = false;
    std::function<bool(const std::string&)> urlOpener;
    std::vector<std::string> openedUrls;
    std::vector<std::function<void(bool)>> pauseListeners;
    std::vector<int> openers;  // spawned URL openers, reaped so none is left a zombie
    void ReapOpeners();
};

}  // namespace platform
