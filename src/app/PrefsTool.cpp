/*
 * Runs one command against a save store and reports through two streams and an exit code.
 * Arguments are split into options and words, the verb and its operand count are checked, and a
 * new value is parsed, all before the store is opened. The commands then work from a snapshot of
 * the entries, and those that change the store compare its failed-write count before and after to
 * learn whether the change was committed. PrefsValueJson is also usable on its own, by whatever
 * else prints saved values.
 */
#include "app/PrefsTool.h"

#include <spdlog/fmt/fmt.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/services/PlatformPrefs.h"
#include "platform/services/SqlitePrefs.h"

namespace platform {

namespace {

constexpr int kOk = 0;
constexpr int kMissingKey = 1;
constexpr int kFailure = 2;

constexpr const char* kUsage =
    "usage: garrison prefs <command> --data-dir DIR\n"
    "commands:\n"
    "  dump                          print every key as one JSON object\n"
    "  get KEY                       print the value of KEY\n"
    "  set KEY int|float|string VALUE\n"
    "                                store VALUE under KEY, replacing any value of another type\n"
    "  delete KEY                    remove KEY\n"
    "  clear                         remove every key\n"
    "Put -- before a KEY or VALUE that starts with '-'.\n";

// After a successful parse without help, dataDir is not empty and words[0] is the verb. With help
// set, either may still be empty.
struct Command {
    std::string dataDir;
    std::vector<std::string> words;  // the verb and its operands
    bool help = false;
};

// Options and words may come in either order, and a repeated --data-dir replaces the earlier one.
// An unknown option fails the parse even when help was asked for, because the whole list is read
// first.
bool ParseArgs(const std::vector<std::string>& args, Command& command, std::string& error) {
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone '-' and single-dash words count as words, with -h as the one exception. After
        // "--" even a word like --gold is taken as a key or value.
        if (optionsDone || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
            // Single-dash words such as -5 or -0.5 are values, not options.
            command.words.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            command.help = true;
        } else if (arg == "--data-dir") {
            if (i + 1 >= args.size()) {
                error = "--data-dir needs a directory";
                return false;
            }
            // The increment consumes the directory, so the loop doesn't read it again as a word.
            command.dataDir = args[++i];
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir=". An empty remainder is caught by the
            // required-directory check below.
            command.dataDir = arg.substr(11);
        } else {
            error = fmt::format("unknown option '{}'", arg);
            return false;
        }
    }
    // Help needs neither a directory nor a verb, so it returns before both are demanded.
    if (command.help) return true;
    if (command.dataDir.empty()) {
        error = "--data-dir DIR is required";
        return false;
    }
    // RunPrefsTool reads words[0] without a check of its own and relies on this one.
    if (command.words.empty()) {
        error = "no command given";
        return false;
    }
    return true;
}

// Shortest text that reads back as the same float, in the C locale.
std::string FloatText(float value) { return fmt::format("{}", value); }

std::string ValueText(const PrefsEntry& entry) {
    switch (entry.type) {
        case PrefsType::Int: return fmt::format("{}", entry.intValue);
        case PrefsType::Float: return FloatText(entry.floatValue);
        case PrefsType::String: return entry.stringValue;
    }
    return {};
}

// Strict C-locale parsing: the whole text must be one number of the type, in range.
std::optional<PrefsEntry> ParseValue(const std::string& key, const std::string& type, const std::string& text,
                                     std::string& error) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (type == "int") {
        int value = 0;
        // from_chars takes no leading space or '+', and stops at the first character it can't use.
        // For "12abc" it yields 12 with end at 'a', so comparing end with last is what rejects the
        // text.
        const auto [end, ec] = std::from_chars(first, last, value);
        // Range is tested first because such text is well formed: 2147483648 gets the message with
        // the limits, not the one about digits.
        if (ec == std::errc::result_out_of_range) {
            error = fmt::format("'{}' is out of range for an int ({} to {})", text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        } else if (text.empty() || ec != std::errc() || end != last) {
            error = fmt::format("'{}' is not an int (decimal digits with an optional leading '-')", text);
        } else {
            return PrefsEntry{key, PrefsType::Int, value};
        }
        return std::nullopt;
    }
    if (type == "float") {
        float value = 0;
        const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            error = fmt::format("'{}' is out of range for a float", text);
        } else if (text.empty() || ec != std::errc() || end != last) {
            error = fmt::format("'{}' is not a float (for example 2.5, -0.125 or 1e-3, with a '.' point)", text);
        } else if (!std::isfinite(value)) {
            error = fmt::format("'{}' is not a finite float", text);
        } else {
            PrefsEntry entry{key, PrefsType::Float};
            entry.floatValue = value;
            return entry;
        }
        return std::nullopt;
    }
    if (type == "string") {
        PrefsEntry entry{key, PrefsType::String};
        entry.stringValue = text;
        return entry;
    }
    error = fmt::format("unknown type '{}' (use int, float or string)", type);
    return std::nullopt;
}

// Picks the setter by the entry's type. No result comes back, so the caller has to consult the
// failed-write count afterwards.
void Store(PlatformPrefs& prefs, const PrefsEntry& entry) {
    switch (entry.type) {
        case PrefsType::Int: prefs.SetInt(entry.key, entry.intValue); break;
        case PrefsType::Float: prefs.SetFloat(entry.key, entry.floatValue); break;
        case PrefsType::String: prefs.SetString(entry.key, entry.stringValue); break;
    }
}

// The result points into `entries`, so it holds only while that vector lives unchanged; null means
// the key is absent.
const PrefsEntry* FindEntry(const std::vector<PrefsEntry>& entries, const std::string& key) {
    for (const PrefsEntry& entry : entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

// The store logs its write failures; the tool reports them itself, in its one line, so the log
// is muted while it runs.
class QuietLog {
public:
    // The old level is read in the initializer list, before the body switches logging off. The
    // destructor puts it back on every way out of RunPrefsTool.
    QuietLog() : previous(spdlog::default_logger()->level()) { spdlog::set_level(spdlog::level::off); }
    ~QuietLog() { spdlog::set_level(previous); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    spdlog::level::level_enum previous;
};

}  // namespace

nlohmann::json PrefsValueJson(const PrefsEntry& entry) {
    switch (entry.type) {
        case PrefsType::Int: return entry.intValue;
        case PrefsType::Float: {
            // JSON has no NaN or infinity; nlohmann writes them as null.
            if (!std::isfinite(entry.floatValue)) return static_cast<double>(entry.floatValue);
            // Through the float's shortest text, so 0.1f dumps as 0.1 and not 0.10000000149011612.
            const std::string text = FloatText(entry.floatValue);
            double value = 0;
            // Parsing the short text as a double gives the double nearest to the decimal number,
            // which prints in the same short form.
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        }
        case PrefsType::String: return entry.stringValue;
    }
    return nullptr;
}

// Usage errors print the usage text as well; errors from the value, the store or a missing key
// print one line only. Results go to `out` and complaints to `err`, so the output of get or dump
// can be piped on.
int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const QuietLog quiet;
    Command command;
    std::string error;
    if (!ParseArgs(args, command, error)) {
        err << "garrison prefs: " << error << "\n" << kUsage;
        return kFailure;
    }
    if (command.help) {
        out << kUsage;
        return kOk;
    }

    const std::string& verb = command.words[0];
    const size_t operands = command.words.size() - 1;
    // The exact operand count checked here is what lets the code below index words[1] to words[3].
    // A new verb needs a row in this table and a branch further down; without the branch it would
    // fall through to the delete code at the end.
    const struct {
        const char* verb;
        size_t operands;
    } verbs[] = {{"dump", 0}, {"get", 1}, {"set", 3}, {"delete", 1}, {"clear", 0}};
    bool known = false;
    for (const auto& v : verbs) {
        if (verb != v.verb) continue;
        known = true;
        if (operands != v.operands) {
            err << fmt::format("garrison prefs: {} takes {} argument(s), got {}\n", verb, v.operands, operands)
                << kUsage;
            return kFailure;
        }
    }
    if (!known) {
        err << fmt::format("garrison prefs: unknown command '{}'\n", verb) << kUsage;
        return kFailure;
    }

    // Check the value before opening, so a typo never creates a store or touches one.
    std::optional<PrefsEntry> newEntry;
    if (verb == "set") {
        // The words are in the order KEY, type, VALUE.
        newEntry = ParseValue(command.words[1], command.words[2], command.words[3], error);
        if (!newEntry) {
            err << "garrison prefs: " << error << "; nothing was changed\n";
            return kFailure;
        }
    }

    // Only set may start a new store: reading a mistyped directory must not look like an empty save.
    const auto mode = verb == "set" ? SqlitePrefs::OpenMode::CreateIfMissing : SqlitePrefs::OpenMode::MustExist;
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(command.dataDir, error, mode);
    if (!prefs) {
        err << "garrison prefs: " << error << "\n";
        return kFailure;
    }

    // Taken before any change, so clear can still report how many keys there were after they are
    // gone.
    const std::vector<PrefsEntry> entries = prefs->Entries();
    // The baseline for `committed`: only failures counted after this point belong to this command.
    const int failedBefore = prefs->FailedWrites();
    // Call it once, right after the change. An unchanged count means success; otherwise it prints
    // the store's reason and the caller returns kFailure.
    auto committed = [&]() {
        if (prefs->FailedWrites() == failedBefore) return true;
        err << fmt::format("garrison prefs: the change could not be written to {}: {}\n", prefs->File().string(),
                           prefs->LastError().empty() ? "unknown reason" : prefs->LastError());
        return false;
    };

    if (verb == "dump") {
        nlohmann::json object = nlohmann::json::object();
        // The JSON object keeps its keys sorted, so the dump's order doesn't depend on the order
        // of the entries.
        for (const PrefsEntry& entry : entries) object[entry.key] = PrefsValueJson(entry);
        // A key or value that is not UTF-8 is shown with replacement characters instead of failing.
        out << object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return kOk;
    }

    if (verb == "clear") {
        prefs->DeleteAll();
        if (!committed()) return kFailure;
        out << fmt::format("deleted {} key(s)\n", entries.size());
        return kOk;
    }

    // The two verbs without operands have returned by now, so words[1] exists.
    const std::string& key = command.words[1];
    if (verb == "get") {
        const PrefsEntry* entry = FindEntry(entries, key);
        if (!entry) {
            err << fmt::format("garrison prefs: no key '{}'\n", key);
            return kMissingKey;
        }
        out << ValueText(*entry) << "\n";
        return kOk;
    }
    if (verb == "set") {
        Store(*prefs, *newEntry);
        if (!committed()) return kFailure;
        // Echoes the parsed value rather than the typed text: a float given as 2.50 is shown as
        // 2.5.
        out << fmt::format("{} = {} ({})\n", key, ValueText(*newEntry), PrefsTypeName(newEntry->type));
        return kOk;
    }
    // delete
    if (!prefs->HasKey(key)) {
        err << fmt::format("garrison prefs: no key '{}'\n", key);
        return kMissingKey;
    }
    prefs->DeleteKey(key);
    if (!committed()) return kFailure;
    out << fmt::format("deleted {}\n", key);
    return kOk;
}

}  // namespace platform
