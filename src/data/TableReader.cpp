/*
 * Copies the members of JSON records into typed fields and words the first problem found as a
 * single error line. ReadAll asks RecordArray for the array, then for each record calls Begin,
 * which resets the per-record state, and lets the record's Read call Required or Carried. Those go
 * through Field to the Convert overload for the member's type, and a non-empty reason ends up in
 * failure, which ReadAll checks after Read returns. Field calls need a prior Begin, since current
 * is null until then and afterwards points into the caller's document.
 */
#include "data/TableReader.h"

#include <cstdint>
#include <limits>

namespace {

const char* JsonTypeName(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    // True for signed and unsigned integers alike, so the next test is reached just by
    // floating-point values; 3.0 in the file counts as fractional.
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a fractional number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}

// Reads one value; returns the reason when it has the wrong JSON type.
std::string Convert(const nlohmann::json& j, int& out) {
    if (!j.is_number_integer()) return std::string("must be an integer, found ") + JsonTypeName(j);
    // The library stores non-negative parsed integers as unsigned. They are compared in 64 bits
    // before the cast, so 3000000000 is refused instead of wrapping to a negative int.
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return "is out of the int range";
        out = static_cast<int>(v);
        return "";
    }
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return "is out of the int range";
    out = static_cast<int>(v);
    return "";
}

std::string Convert(const nlohmann::json& j, double& out) {
    if (!j.is_number()) return std::string("must be a number, found ") + JsonTypeName(j);
    out = j.get<double>();
    return "";
}

std::string Convert(const nlohmann::json& j, std::string& out) {
    if (!j.is_string()) return std::string("must be a string, found ") + JsonTypeName(j);
    out = j.get<std::string>();
    return "";
}

}  // namespace

TableReader::TableReader(std::string file, std::string table, std::string arrayKey, std::string idField)
    : file(std::move(file)),
      table(std::move(table)),
      arrayKey(std::move(arrayKey)),
      idField(std::move(idField)) {}

std::string TableReader::RecordError(const std::string& file, const std::string& table,
                                     const std::string& arrayKey, size_t index, const std::string& idText,
                                     const std::string& field, const std::string& reason) {
    // With array key "levels", index 3 and field "hp" the pointer is /levels/3/hp; an empty field
    // leaves it at the record, /levels/3.
    std::string pointer = "/" + arrayKey + "/" + std::to_string(index);
    if (!field.empty()) pointer += "/" + field;
    std::string line = file + ": " + pointer + ": " + table + " record " + std::to_string(index);
    if (!idText.empty()) line += " (" + idText + ")";
    return line + ": " + reason;
}

const nlohmann::json* TableReader::RecordArray(const nlohmann::json& document, std::string& error) const {
    if (!document.is_object()) {
        error = file + ": /: " + table + " must be an object with the member \"" + arrayKey + "\", found " +
                JsonTypeName(document);
        return nullptr;
    }
    const auto it = document.find(arrayKey);
    if (it == document.end()) {
        error = file + ": /: " + table + " has no member \"" + arrayKey + "\"";
        return nullptr;
    }
    if (!it->is_array()) {
        error = file + ": /" + arrayKey + ": must be an array of records, found " + JsonTypeName(*it);
        return nullptr;
    }
    return &*it;
}

bool TableReader::Begin(const nlohmann::json& record, size_t at, std::string& error) {
    current = &record;
    index = at;
    // Both belong to one record: a leftover id would mislabel this one, and a leftover failure
    // would make Field skip it.
    idText.clear();
    failure.clear();
    if (!record.is_object()) {
        error = RecordError(file, table, arrayKey, index, "", "",
                            std::string("must be an object, found ") + JsonTypeName(record));
        return false;
    }
    // Name the record by its id in every later message, when the id is readable.
    const auto id = record.find(idField);
    int value = 0;
    // An unreadable id is not an error here; it is reported if the record's Read asks for that
    // field.
    if (id != record.end() && Convert(*id, value).empty()) idText = idField + " " + std::to_string(value);
    return true;
}

void TableReader::Fail(const std::string& field, const std::string& reason) {
    if (failure.empty()) failure = RecordError(file, table, arrayKey, index, idText, field, reason);
}

template <class M>
void TableReader::Field(const char* field, M& out, bool required) {
    if (!failure.empty()) return;  // the first problem is the one reported
    const auto it = current->find(field);
    // A missing member is reported at the record itself, as there is nothing deeper to point to.
    // An explicit null counts as present, so it fails in Convert even for a carried field.
    if (it == current->end()) {
        if (required)
            Fail("", std::string("missing field \"") + field + "\"");
        else
            out = M{};
        return;
    }
    const std::string reason = Convert(*it, out);
    if (!reason.empty()) Fail(field, std::string("field \"") + field + "\" " + reason);
}

void TableReader::Required(const char* field, int& out) { Field(field, out, true); }
void TableReader::Required(const char* field, double& out) { Field(field, out, true); }
void TableReader::Required(const char* field, std::string& out) { Field(field, out, true); }
void TableReader::Carried(const char* field, int& out) { Field(field, out, false); }
void TableReader::Carried(const char* field, double& out) { Field(field, out, false); }
void TableReader::Carried(const char* field, std::string& out) { Field(field, out, false); }
