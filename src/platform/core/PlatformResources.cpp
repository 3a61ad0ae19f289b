/*
 * Turns asset paths into text, parsed JSON, shared templates and scene objects. A request is first
 * confined to the asset root, then read whole, parsed, and given to an ObjectLoader. A template
 * that holds other templates comes back into LoadTemplate while its own load is still running, so
 * `loading` keeps the chain in progress and `templates` the finished results. Failures come back
 * as a text in `error`, with library exceptions turned into a line, a column and a reason.
 */
#include "platform/core/PlatformResources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/ObjectLoader.h"
#include "platform/core/PlatformScene.h"

namespace fs = std::filesystem;

namespace platform {

PlatformResources::PlatformResources(PlatformScene& scene, fs::path root) : scene(scene), root(std::move(root)) {}

// Judges the text alone, without touching the disk. "Scenes/Main" passes; "/a", "a//b", "./a" and
// "a/../b" are refused, the last even though it would stay inside the root.
bool PlatformResources::IsSafePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

std::optional<fs::path> PlatformResources::Resolve(const std::string& path) const {
    if (!IsSafePath(path)) return std::nullopt;
    std::vector<fs::path> candidates{root / path};
    // "Settings/Ads" is tried as written, then as .json, then as .txt, and the first match wins. A
    // name with a dot, such as "Level.2", counts as having an extension and is tried only as
    // written.
    if (fs::path(path).extension().empty()) {
        candidates.push_back(root / (path + ".json"));
        candidates.push_back(root / (path + ".txt"));
    }
    std::error_code ec;
    // The root's real path is taken once: every path component is a system call, and on the
    // browser's file system each one is a trip into the page's script.
    if (realRoot.empty()) realRoot = fs::weakly_canonical(root, ec);
    for (const fs::path& c : candidates) {
        if (!fs::is_regular_file(c, ec)) continue;
        // A link inside the assets must not lead outside them either.
        const fs::path real = fs::weakly_canonical(c, ec);
        // With the root at /a/assets, a link to /a/other/x gives "../other/x", and the leading
        // ".." rules it out. Both paths must be real ones for this comparison to mean anything.
        const auto rel = real.lexically_relative(realRoot);
        if (ec || rel.empty() || *rel.begin() == "..") continue;
        return c;
    }
    return std::nullopt;
}

std::optional<std::string> PlatformResources::ReadText(const std::string& path, std::string& error) const {
    // Resolve would refuse such a path too, but its empty result could not be told from a missing
    // file.
    if (!IsSafePath(path)) {
        error = path + ": refused: the path leaves the asset folder";
        return std::nullopt;
    }
    const auto file = Resolve(path);
    if (!file) {
        error = (root / path).string() + ": missing";
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        error = file->string() + ": cannot be read";
        return std::nullopt;
    }
    // One sized read: streaming the buffer into a string copies it a character at a time.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which would become a huge size in the cast below.
    if (size < 0) {
        error = file->string() + ": cannot be read";
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(size), '\0');
    // An empty file is valid and gives an empty text. A file that shrank since it was measured
    // makes the read fall short and fail.
    if (size > 0 && !in.read(text.data(), size)) {
        error = file->string() + ": cannot be read";
        return std::nullopt;
    }
    return text;
}

namespace {

// Accepts every event and notes where the parser gave up: the library's out-of-range errors
// (a number such as 1e309) carry no position of their own.
struct ErrorLocator final : nlohmann::json_sax<nlohmann::json> {
    size_t position = 0;
    size_t tokenLength = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse. Both syntax errors and out-of-range numbers arrive here.
    bool parse_error(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception&) override {
        position = at;
        tokenLength = lastToken.size();
        return false;
    }
};

// Appends a bounded preview of `value` to `out`; stops as soon as `out` is longer than `limit`.
// Every level adds at least one character, so the recursion is as shallow as the limit.
void AppendPreview(const nlohmann::json& value, size_t limit, std::string& out) {
    if (out.size() > limit) return;
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const nlohmann::json& item : value) {
            // Leaving without the closing bracket is fine, since a text over the limit loses its
            // end in JsonPreview anyway.
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            AppendPreview(item, limit, out);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            // Wrapping the key as a JSON string sends it through the string branch, which quotes,
            // escapes and shortens it.
            AppendPreview(nlohmann::json(it.key().substr(0, limit + 1)), limit, out);
            out += ':';
            AppendPreview(it.value(), limit, out);
        }
        out += '}';
    } else if (value.is_string()) {
        // Only the head of a long text is escaped; a cut UTF-8 sequence shows as a replacement.
        const nlohmann::json head(value.get_ref<const std::string&>().substr(0, limit + 1));
        // A text cut to limit + 1 bytes is over the limit once quoted, so JsonPreview is sure to
        // mark it with dots. The default error handler would throw on a cut sequence.
        out += head.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        out += value.dump();
    }
}

}  // namespace

// Drops the library's tag: "[json.exception.type_error.302] type must be string" becomes "type
// must be string". A message without the tag passes unchanged.
std::string PlatformResources::JsonReason(const nlohmann::json::exception& e) {
    std::string reason = e.what();
    const size_t cut = reason.find("] ");
    if (reason.rfind("[json.exception", 0) == 0 && cut != std::string::npos) reason = reason.substr(cut + 2);
    return reason;
}

// With maxChars 10, [1,2,3,4,5,6] gives "[1,2,3,...", where the dots count towards the ten. At 3
// or less, a cut text is only the dots.
std::string PlatformResources::JsonPreview(const nlohmann::json& value, size_t maxChars) {
    std::string text;
    AppendPreview(value, maxChars, text);
    if (text.size() > maxChars) text = text.substr(0, maxChars > 3 ? maxChars - 3 : 0) + "...";
    return text;
}

// Both numbers start at 1 and columns count bytes: offset 4 in "ab\ncd" gives "2:2". An offset
// past the end gives the position just after the last character.
std::string PlatformResources::LineColumn(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    const size_t end = std::min(offset, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

std::optional<nlohmann::json> PlatformResources::ParseJsonText(const std::string& text, size_t& offset,
                                                               std::string& reason) {
    // parse_error derives from exception, so its handler must come first. `offset` and `reason`
    // are written only on failure.
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts the characters read, the offending one included.
        offset = e.byte == 0 ? 0 : e.byte - 1;
        reason = JsonReason(e);
    } catch (const nlohmann::json::exception& e) {
        // Point at the start of the token that failed (the whole number, for an overflow).
        ErrorLocator locator;
        nlohmann::json::sax_parse(text, &locator);
        // In {"a": 1e309} the parser stops after 11 bytes on a token of 5, so the offset is 6,
        // where the number starts.
        offset = locator.position > locator.tokenLength ? locator.position - locator.tokenLength : 0;
        reason = JsonReason(e);
    }
    return std::nullopt;
}

std::optional<nlohmann::json> PlatformResources::ParseJson(const std::string& text, const std::string& file,
                                                           std::string& error) {
    size_t offset = 0;
    std::string reason;
    std::optional<nlohmann::json> j = ParseJsonText(text, offset, reason);
    if (!j) error = file + ":" + LineColumn(text, offset) + ": " + reason;
    return j;
}

std::optional<nlohmann::json> PlatformResources::ReadJson(const std::string& path, std::string& error) const {
    const auto text = ReadText(path, error);
    if (!text) return std::nullopt;
    const auto file = Resolve(path);
    return ParseJson(*text, file ? file->string() : path, error);
}

const Template* PlatformResources::FindLoadedTemplate(const std::string& path) const {
    auto it = templates.find(path);
    return it == templates.end() ? nullptr : it->second.get();
}

const Template* PlatformResources::LoadTemplate(const std::string& path, std::string& error) {
    if (const Template* t = FindLoadedTemplate(path)) return t;
    // If A holds B and B holds A, `loading` is [A, B] when A is asked for again. The cache cannot
    // catch this, as a template enters it only when complete.
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        error = path + ": the template contains itself";
        return nullptr;
    }
    // Each nested load stacks a whole object loader; hostile content must not use up the stack.
    if (loading.size() >= kMaxTemplateNesting) {
        error = path + ": templates nested more than " + std::to_string(kMaxTemplateNesting) +
                " files deep (starting from " + loading.front() + ")";
        return nullptr;
    }
    const auto j = ReadJson(path, error);
    if (!j) return nullptr;
    loading.push_back(path);
    const auto file = Resolve(path);
    ObjectLoader loader(scene, *this, file ? file->string() : path);
    SceneObject* rootObject = loader.BuildTemplate(*j, error);
    // Popped before the result is tested, because a path left behind would make its next load
    // claim that it contains itself. A failed load is not cached, so a later call tries again.
    loading.pop_back();
    if (!rootObject) return nullptr;
    auto t = std::make_unique<Template>(path, rootObject);
    const Template* result = t.get();
    // The map owns the Template through a pointer, so the address returned stays the same as more
    // templates are added.
    templates.emplace(path, std::move(t));
    return result;
}

// Nothing is cached here: each call reads the file again and builds new objects.
bool PlatformResources::BuildScene(const std::string& name, std::vector<SceneObject*>& roots, std::string& error) {
    const std::string path = "Scenes/" + name;
    const auto j = ReadJson(path, error);
    if (!j) return false;
    const auto file = Resolve(path);
    ObjectLoader loader(scene, *this, file ? file->string() : path);
    return loader.BuildScene(*j, roots, error);
}

bool PlatformResources::ValidateAll(std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory order is unspecified, so sorting makes the first error reported the same on each
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        // Prefabs/Ui/Button.json under the root becomes "Prefabs/Ui/Button", with forward slashes
        // on every platform. Templates loaded under that key stay in the cache after validation.
        const std::string rel = f.lexically_relative(root).replace_extension().generic_string();
        if (rel.rfind("Prefabs/", 0) == 0) {
            if (!LoadTemplate(rel, error)) return false;
        } else if (rel.rfind("Scenes/", 0) == 0) {
            std::vector<SceneObject*> built;
            // Skips the 7 characters of "Scenes/", which BuildScene puts back. The objects are
            // built only as a check, so they are destroyed right after.
            if (!BuildScene(rel.substr(7), built, error)) return false;
            for (SceneObject* r : built) scene.Destroy(r);
        }
    }
    return true;
}

}  // namespace platform
