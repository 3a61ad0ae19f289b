/*
 * Answers the game's questions about the device and acts on it. Language text passes through one
 * locale parser, whether it comes from SetDeviceLanguageFrom or from the environment; only the
 * former stores the result. OpenUrl hands a web address to a set opener or spawns the desktop's,
 * whose process id stays in a list that ReapOpeners clears on later calls and at destruction.
 * SendPause passes state changes to the listeners.
 */
#include "platform/services/PlatformApp.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <map>

#ifndef __EMSCRIPTEN__  // browsers spawn nothing: the web front-end sets its own opener
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <spdlog/fmt/fmt.h>

#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
// POSIX leaves the declaration of environ to the program; OpenUrl passes it on so the opener
// inherits the whole environment.
extern char** environ;
#endif

namespace platform {

namespace {

// Chinese has no entry because its name depends on the region too; LanguageOfLocale settles it
// before this lookup.
const std::map<std::string, std::string>& LanguageCodes() {
    static const std::map<std::string, std::string> codes = {
        {"en", "English"}, {"fr", "French"},   {"de", "German"},     {"es", "Spanish"},
        {"pt", "Portuguese"}, {"ru", "Russian"}, {"ja", "Japanese"}, {"ko", "Korean"},
        {"it", "Italian"}, {"ar", "Arabic"},   {"tr", "Turkish"},    {"nl", "Dutch"}};
    return codes;
}

// The match is exact and case-sensitive: "French" is a name, while "french" goes on to the locale
// parser, which finds no such code.
bool IsLanguageName(const std::string& text) {
    static const char* names[] = {"Chinese", "ChineseSimplified", "ChineseTraditional", "English", "French",
                                  "German", "Spanish", "Portuguese", "Russian", "Japanese", "Korean",
                                  "Italian", "Arabic", "Turkish", "Dutch", "Unknown"};
    for (const char* n : names)
        if (text == n) return true;
    return false;
}

std::string LanguageOfLocale(std::string code) {
    // "zh_TW.UTF-8@x" -> "zh", "TW"
    const size_t cut = code.find_first_of(".@");
    if (cut != std::string::npos) code = code.substr(0, cut);
    std::string lang = code.substr(0, code.find_first_of("_-"));
    // The size test keeps substr in range: for plain "zh" the start would be 3, past the end of a
    // 2-character string, and substr would throw.
    std::string region = code.size() > lang.size() + 1 ? code.substr(lang.size() + 1) : "";
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "zh_HK" and "zh-Hant" give ChineseTraditional; "zh_CN" and a bare "zh" give
    // ChineseSimplified.
    if (lang == "zh") {
        if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "ChineseTraditional";
        return "ChineseSimplified";
    }
    auto it = LanguageCodes().find(lang);
    return it == LanguageCodes().end() ? "" : it->second;
}

}  // namespace

bool PlatformApp::SetDeviceLanguageFrom(const std::string& nameOrLocale) {
    // Names are tried first, since the locale parser would find no code for "English" and reject
    // it.
    if (IsLanguageName(nameOrLocale)) {
        deviceLanguage = nameOrLocale;
        return true;
    }
    const std::string language = LanguageOfLocale(nameOrLocale);
    if (language.empty()) return false;
    deviceLanguage = language;
    return true;
}

std::string PlatformApp::LanguageFromEnvironment() {
    // In the order POSIX gives these variables. One that is unset, empty, neutral or of an
    // unlisted language passes the choice on: LC_ALL=C with LANG=fr_FR.UTF-8 gives French.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value && std::string(value) != "C" && std::string(value) != "POSIX") {
            const std::string language = LanguageOfLocale(value);
            if (!language.empty()) return language;
        }
    }
    return "English";
}

bool PlatformApp::IsValidDate(const std::string& d) {
    // The length test comes first so that the fixed positions read here and below exist.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    // With digits proven here, the stoi calls below cannot throw.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    const int month = std::stoi(d.substr(5, 2));
    const int day = std::stoi(d.substr(8, 2));
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. "2024-04-31" fails because days[3] is 30;
    // "2024-13-01" stops at the month.
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

std::string PlatformApp::Today() const {
    if (!todayOverride.empty()) return todayOverride;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 becomes "2024-03-05".
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void PlatformApp::UseInvariantCulture() {
    // Sets the C++ locale that streams take when they are constructed; setlocale covers C
    // functions such as printf.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    invariantCulture = true;
}

PlatformApp::~PlatformApp() { ReapOpeners(); }

void PlatformApp::ReapOpeners() {
#ifndef __EMSCRIPTEN__
    // The index moves on only when nothing was erased, because an erase slides the next id into
    // the same slot.
    for (size_t i = 0; i < openers.size();) {
        // WNOHANG makes waitpid return 0 for a child still running, so this never blocks. An ended
        // child (its id) and an error (-1) both leave the list.
        if (waitpid(openers[i], nullptr, WNOHANG) != 0) openers.erase(openers.begin() + static_cast<long>(i));
        else ++i;
    }
#endif
}

bool PlatformApp::OpenUrl(const std::string& url) {
    ReapOpeners();
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        spdlog::warn("refused to open a URL that is not http(s)");
        return false;
    }
    // Recorded before the attempt, so OpenedUrls also lists accepted URLs whose opener then
    // failed.
    openedUrls.push_back(url);
    if (urlOpener) return urlOpener(url);
#ifdef __EMSCRIPTEN__
    spdlog::warn("no URL opener set");
    return false;
#else
    // argv form: the URL is one argument, never parsed by a shell.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number rather than -1, hence the test against 0.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        spdlog::warn("no desktop opener for URLs (xdg-open)");
        return false;
    }
    openers.push_back(pid);
    return true;  // the opener runs on its own; we do not wait for the browser
#endif
}

void PlatformApp::SendPause(bool value) {
    // Repeated reports of the same state stop here, so listeners hear only changes. The new state
    // is stored before they run, so IsPaused already agrees with their argument.
    if (paused == value) return;
    paused = value;
    for (auto& listener : pauseListeners) listener(value);
}

}  // namespace platform
