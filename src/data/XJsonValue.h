#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// One value of the generic JSON codec (XJson): null, boolean, number (always a double),
// UTF-8 text, list, key-value table, text-to-text dictionary, or an unsupported foreign
// object. Plain value semantics: copies are deep, so a tree can never contain a cycle.
//
// The dictionary and unsupported kinds only exist on the encoding side; decoding yields
// tables, lists, texts, numbers, booleans and null.
class XJsonValue {
public:
    enum class Kind { Null, Boolean, Number, Text, List, Table, TextDictionary, Unsupported };

    using List = std::vector<XJsonValue>;
    // Encoded in key order, so the output is the same on every run.
    using TextDictionary = std::map<std::string, std::string>;

    // Something the codec cannot write (a scene object, a texture...). It exists so that a
    // tree holding one encodes to nothing instead of to a silently altered document.
    struct Unsupported {
        std::string typeName;
        bool operator==(const Unsupported&) const = default;
    };

    // Text keys in insertion order. Setting a key that is already present replaces its
    // value where it stands, so a repeated member keeps its first position and last value.
    class Table {
    public:
        using Entry = std::pair<std::string, XJsonValue>;

        Table() = default;
        Table(std::initializer_list<Entry> initial) {
            for (const Entry& entry : initial) Set(entry.first, entry.second);
        }
        Table(const Table& other) : entries(other.entries) { RebuildIndex(); }
        Table(Table&&) noexcept = default;
        Table& operator=(const Table& other) {
            if (this != &other) {
                entries = other.entries;
                RebuildIndex();
            }
            return *this;
        }
        Table& operator=(Table&&) noexcept = default;
        ~Table() = default;

        void Set(std::string key, XJsonValue value);
        const XJsonValue* Find(const std::string& key) const;
        XJsonValue* Find(const std::string& key);
        bool Contains(const std::string& key) const { return Find(key) != nullptr; }
        size_t Size() const { return entries.size(); }
        bool Empty() const { return entries.empty(); }

        std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
        std::vector<Entry>::const_iterator end() const { return entries.end(); }

        // Same entries in the same order.
        bool operator==(const Table& other) const { return entries == other.entries; }

    private:
        // Small tables are searched in place; from this size on a hash index keeps
        // decoding a table with thousands of members linear instead of quadratic.
        static constexpr size_t INDEX_FROM = 16;

        size_t Position(const std::string& key) const;
        void RebuildIndex();

        std::vector<Entry> entries;
        std::unique_ptr<std::unordered_map<std::string, size_t>> index;
    };

    XJsonValue() = default;
    XJsonValue(std::nullptr_t) {}
    // A template so that no pointer or other scalar turns into a boolean on the way in.
    template <class T>
        requires std::is_same_v<T, bool>
    XJsonValue(T value) : data(value) {}
    // Every numeric primitive becomes a double; 64-bit integers beyond 2^53 lose precision.
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                 !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                 !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>)
    XJsonValue(T number) : data(static_cast<double>(number)) {}
    // A single character is a one-character text. A char is one byte of UTF-8; a char32_t
    // is a code point (an invalid one becomes U+FFFD).
    XJsonValue(char character) : data(std::string(1, character)) {}
    XJsonValue(char32_t codePoint);
    // Would otherwise convert silently to a number; say what they mean with a text.
    XJsonValue(char8_t) = delete;
    XJsonValue(char16_t) = delete;
    XJsonValue(wchar_t) = delete;
    // A null C string is a missing text, which JSON writes as null.
    XJsonValue(const char* text) {
        if (text) data = std::string(text);
    }
    XJsonValue(std::string_view text) : data(std::string(text)) {}
    XJsonValue(std::string text) : data(std::move(text)) {}
    XJsonValue(List list) : data(std::move(list)) {}
    XJsonValue(Table table) : data(std::move(table)) {}
    XJsonValue(TextDictionary dictionary) : data(std::move(dictionary)) {}
    XJsonValue(Unsupported object) : data(std::move(object)) {}
    // Fixed arrays and vectors of anything convertible are copied into a list.
    template <class T, size_t N>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    XJsonValue(const T (&items)[N]) : data(MakeList(items, items + N)) {}
    template <class T, size_t N>
    XJsonValue(const std::array<T, N>& items) : data(MakeList(items.begin(), items.end())) {}
    template <class T>
        requires(!std::is_same_v<T, XJsonValue>)
    XJsonValue(const std::vector<T>& items) : data(MakeList(items.begin(), items.end())) {}

    Kind GetKind() const { return static_cast<Kind>(data.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // Nothing when the value is of another kind.
    const bool* AsBoolean() const { return std::get_if<bool>(&data); }
    const double* AsNumber() const { return std::get_if<double>(&data); }
    const std::string* AsText() const { return std::get_if<std::string>(&data); }
    const List* AsList() const { return std::get_if<List>(&data); }
    List* AsList() { return std::get_if<List>(&data); }
    const Table* AsTable() const { return std::get_if<Table>(&data); }
    Table* AsTable() { return std::get_if<Table>(&data); }
    const TextDictionary* AsTextDictionary() const { return std::get_if<TextDictionary>(&data); }
    const Unsupported* AsUnsupported() const { return std::get_if<Unsupported>(&data); }

    // Same kind and same contents; numbers compare as doubles (so NaN is never equal).
    bool operator==(const XJsonValue& other) const { return data == other.data; }

private:
    template <class It>
    static List MakeList(It first, It last) {
        List list;
        list.reserve(static_cast<size_t>(last - first));
        for (; first != last; ++first) list.emplace_back(*first);
        return list;
    }

    // Alternatives in the order of Kind.
    std::variant<std::monostate, bool, double, std::string, List, Table, TextDictionary, Unsupported> data;
};
