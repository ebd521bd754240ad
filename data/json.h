// A small JSON reader for the data converter: the whole text becomes a tree
// of values. Strict RFC 8259 grammar; strings come out as UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mkdata {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;                                        // String
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in text order

    bool isArray() const { return kind == Kind::Array; }
    bool isObject() const { return kind == Kind::Object; }
    bool isString() const { return kind == Kind::String; }
    // The first member named KEY of an object, or null.
    const JsonValue* find(std::string_view key) const;
};

// Parses the SIZE bytes at DATA (never more). On failure returns false and
// sets ERROR (when given) to a message naming the byte offset.
bool parseJson(const char* data, size_t size, JsonValue& out, std::string* error = nullptr);

// A number given either as a JSON number or as a string holding one
// ("47.45", "-3e2"); false for anything else, an empty string included.
bool numberOf(const JsonValue& value, double& out);

// The text of a string member of OBJECT, or "" when it is absent or not a string.
std::string_view stringMember(const JsonValue& object, std::string_view key);

}  // namespace mkdata
