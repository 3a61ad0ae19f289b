/*
 * Holds the conversions and comparisons that a recording rests on. Saved entries become ["type",
 * value] pairs and are read back with strict checks, two saves are reduced to the keys that
 * changed, and an asset folder is reduced to one digest text. FirstDifference walks two JSON
 * values and names the first place where they part, showing typed pairs by their plain value. The
 * functions share no state, so they can be called in any order.
 */
#include "app/ReplayFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using platform::PrefsEntry;
using platform::PrefsType;

namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Updates `h` in place, so successive calls act as one run over the joined bytes. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended into the high bits, and the
// multiplication wraps at 64 bits.
void Mix(uint64_t& h, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= kFnvPrime;
    }
}

// A typed save value shows as its plain value; anything else as its JSON.
bool IsTypedValue(const nlohmann::json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_string() &&
           (v[0] == "int" || v[0] == "float" || v[0] == "string");
}

std::string Show(const nlohmann::json* v) {
    if (!v) return "(missing)";
    const nlohmann::json& shown = IsTypedValue(*v) ? (*v)[1] : *v;
    return shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Returns an empty text when the values match, otherwise the first difference found depth first.
// With path "save", ["int",5] against ["int",7] under "gold" gives "save.gold: 5 vs 7". A null
// pointer stands for a key that one side lacks.
std::string Diff(const std::string& path, const nlohmann::json* a, const nlohmann::json* b) {
    if (a && b && *a == *b) return "";
    if (a && b && a->is_object() && b->is_object()) {
        // The union of both key sets, so a key present on one side only is reported too, in sorted
        // order.
        std::set<std::string> keys;
        for (auto it = a->begin(); it != a->end(); ++it) keys.insert(it.key());
        for (auto it = b->begin(); it != b->end(); ++it) keys.insert(it.key());
        for (const std::string& key : keys) {
            const auto ia = a->find(key), ib = b->find(key);
            std::string d = Diff(path + "." + key, ia == a->end() ? nullptr : &*ia, ib == b->end() ? nullptr : &*ib);
            if (!d.empty()) return d;
        }
        return "";
    }
    // Arrays of unequal length are shown whole, and so are typed pairs, whose two elements make
    // sense only together.
    if (a && b && a->is_array() && b->is_array() && a->size() == b->size() && !IsTypedValue(*a)) {
        for (size_t i = 0; i < a->size(); ++i) {
            std::string d = Diff(path + "[" + std::to_string(i) + "]", &(*a)[i], &(*b)[i]);
            if (!d.empty()) return d;
        }
        return "";
    }
    return path + ": " + Show(a) + " vs " + Show(b);
}

}  // namespace

std::string ReplayFormat::ContentDigest(const std::string& assetDir, std::string& error) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    const fs::path root(assetDir);
    // An error from opening or advancing the iterator ends the loop with `ec` set, and the check
    // after it turns that into a failure rather than a digest of half the folder.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The generic form has forward slashes on every platform, which both the "Fonts/" test and
        // the digest depend on.
        const std::string rel = fs::relative(it->path(), root, ec).generic_string();
        if (rel.rfind("Fonts/", 0) == 0) continue;
        files.emplace_back(rel, it->path());
    }
    if (ec) {
        error = assetDir + ": cannot read the asset folder: " + ec.message();
        return "";
    }
    // Directory order is unspecified, so without sorting the same files could give different
    // digests.
    std::sort(files.begin(), files.end());
    uint64_t h = kFnvOffset;
    std::vector<char> buffer(1 << 16);
    for (const auto& [rel, path] : files) {
        Mix(h, rel.c_str(), rel.size() + 1);  // with its terminator: "ab"+"c" differs from "a"+"bc"
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = path.string() + ": cannot read";
            return "";
        }
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually comes up short, so only the gcount bytes are mixed and not the
            // stale rest of the buffer.
            Mix(h, buffer.data(), static_cast<size_t>(in.gcount()));
        }
        Mix(h, "", 1);
    }
    char text[40];
    std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
    return text;
}

nlohmann::json ReplayFormat::EncodeValue(const PrefsEntry& e) {
    switch (e.type) {
        case PrefsType::Int: return nlohmann::json::array({"int", e.intValue});
        case PrefsType::Float:
            // JSON numbers can't express NaN or the infinities, so these travel as words that
            // DecodeValue knows.
            if (std::isnan(e.floatValue)) return nlohmann::json::array({"float", "nan"});
            if (std::isinf(e.floatValue)) return nlohmann::json::array({"float", e.floatValue > 0 ? "inf" : "-inf"});
            // The float's exact value as a double: reading it back gives the same float.
            return nlohmann::json::array({"float", static_cast<double>(e.floatValue)});
        case PrefsType::String: return nlohmann::json::array({"string", e.stringValue});
    }
    return nullptr;
}

// `out` is overwritten even on failure, so use it only when the result is true.
bool ReplayFormat::DecodeValue(const std::string& key, const nlohmann::json& v, PrefsEntry& out, std::string& error) {
    out = PrefsEntry{key, PrefsType::Int};
    if (IsTypedValue(v)) {
        const nlohmann::json& x = v[1];
        // The range is checked in 64 bits before narrowing: 2147483648 is refused instead of
        // wrapping to a negative int. A number written as 3.0 is not an integer here and is
        // refused as well.
        if (v[0] == "int" && x.is_number_integer() && x.get<int64_t>() >= INT32_MIN && x.get<int64_t>() <= INT32_MAX) {
            out.intValue = x.get<int>();
            return true;
        }
        if (v[0] == "float") {
            out.type = PrefsType::Float;
            if (x.is_number()) {
                out.floatValue = static_cast<float>(x.get<double>());
                return true;
            }
            if (x == "nan" || x == "inf" || x == "-inf") {
                out.floatValue = x == "nan" ? NAN : (x == "inf" ? INFINITY : -INFINITY);
                return true;
            }
        }
        if (v[0] == "string" && x.is_string()) {
            out.type = PrefsType::String;
            out.stringValue = x.get<std::string>();
            return true;
        }
    }
    error = "the saved key '" + key + "' has no valid value";
    return false;
}

nlohmann::json ReplayFormat::EncodeSave(const std::vector<PrefsEntry>& entries) {
    nlohmann::json out = nlohmann::json::object();
    for (const PrefsEntry& e : entries) out[e.key] = EncodeValue(e);
    return out;
}

// Merges two lists that must both be sorted by key in ascending order. A removed key maps to null,
// a new or changed one to its typed value, and an unchanged one is left out. From a=1, b=2 to b=3,
// c=4 the result has a as null, b as ["int",3] and c as ["int",4].
nlohmann::json ReplayFormat::Delta(const std::vector<PrefsEntry>& before, const std::vector<PrefsEntry>& after) {
    nlohmann::json delta = nlohmann::json::object();
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        // The smaller key is only in `before`, so it was removed; the same holds for everything
        // left once `after` is used up.
        if (j == after.size() || (i < before.size() && before[i].key < after[j].key)) {
            delta[before[i++].key] = nullptr;
        } else if (i == before.size() || after[j].key < before[i].key) {
            delta[after[j].key] = EncodeValue(after[j]);
            ++j;
        } else {
            const PrefsEntry& a = before[i];
            const PrefsEntry& b = after[j];
            // A NaN written again is no change.
            const bool bothNan = a.type == PrefsType::Float && b.type == PrefsType::Float && std::isnan(a.floatValue) &&
                                 std::isnan(b.floatValue);
            if (!(a == b) && !bothNan) delta[b.key] = EncodeValue(b);
            ++i;
            ++j;
        }
    }
    return delta;
}

// The recorded value stands to the left of "vs" and the replayed one to the right; an empty result
// means they are equal.
std::string ReplayFormat::FirstDifference(const std::string& prefix, const nlohmann::json& recorded,
                                          const nlohmann::json& replayed) {
    return Diff(prefix, &recorded, &replayed);
}
