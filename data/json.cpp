/*
 * Reads JSON text into a JsonValue tree with a recursive-descent Parser. The Parser moves a
 * pointer from begin_ towards end_ and never reads past end_. parseValue picks the object, array,
 * string, literal or number routine from the first byte, and each routine moves p_ past what it
 * consumed. Arrays and objects recurse through parseValue and carry a depth count. The first
 * failure records a message with its byte offset, and each caller returns false up the chain.
 * parseJson wraps the parser and clears the output on failure; numberOf and stringMember read
 * values from a finished tree.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace mkdata {

// A linear search in text order, so when a key appears twice the first one wins.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

namespace {

// Nesting beyond this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

class Parser {
public:
    Parser(const char* data, size_t size) : p_(data), begin_(data), end_(data + size) {}

    bool parseDocument(JsonValue& out) {
        // A UTF-8 byte-order mark is tolerated.
        if (end_ - p_ >= 3 && uint8_t(p_[0]) == 0xEF && uint8_t(p_[1]) == 0xBB &&
            uint8_t(p_[2]) == 0xBF)
            p_ += 3;
        skipSpace();
        if (!parseValue(out, 0)) return false;
        skipSpace();
        if (p_ != end_) return fail("unexpected text after the value");
        return true;
    }

    std::string error() const { return error_; }

private:
    const char* p_;
    const char* begin_;
    const char* end_;
    std::string error_;

    // Only the first message is kept, so the offset reported is where parsing first went wrong.
    bool fail(const char* message) {
        if (error_.empty())
            error_ = std::string(message) + " at offset " + std::to_string(p_ - begin_);
        return false;
    }

    // Only the four JSON whitespace bytes are skipped; any other control byte stops the skip and
    // then fails in the caller.
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    // The length test comes first, so "tru" or "nul" at the end of the text fails without reading
    // past end_.
    bool literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return fail("invalid literal");
        p_ += word.size();
        return true;
    }

    bool parseValue(JsonValue& out, int depth) {
        if (p_ == end_) return fail("unexpected end of text");
        switch (*p_) {
        // Depth rises on entering a container; parseObject and parseArray test it against
        // kMaxDepth.
        case '{': return parseObject(out, depth + 1);
        case '[': return parseArray(out, depth + 1);
        case '"': out.kind = JsonValue::Kind::String; return parseString(out.text);
        case 't': out.kind = JsonValue::Kind::Bool; out.boolean = true; return literal("true");
        case 'f': out.kind = JsonValue::Kind::Bool; out.boolean = false; return literal("false");
        case 'n': out.kind = JsonValue::Kind::Null; return literal("null");
        // Any other first byte is tried as a number, so a stray character is reported by
        // parseNumber as "invalid value".
        default: out.kind = JsonValue::Kind::Number; return parseNumber(out.number);
        }
    }

    bool parseArray(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        out.kind = JsonValue::Kind::Array;
        ++p_;  // '['
        skipSpace();
        // Only an array that is empty right away returns here. A trailing comma, as in [1,], sends
        // ']' to parseValue, which fails it as an invalid value.
        if (p_ < end_ && *p_ == ']') { ++p_; return true; }
        for (;;) {
            skipSpace();
            // The element is appended before it is parsed, so a failure leaves a partial element
            // behind; parseJson then discards the whole tree.
            out.items.emplace_back();
            if (!parseValue(out.items.back(), depth)) return false;
            skipSpace();
            if (p_ == end_) return fail("unterminated array");
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == ']') { ++p_; return true; }
            return fail("expected ',' or ']'");
        }
    }

    bool parseObject(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        out.kind = JsonValue::Kind::Object;
        ++p_;  // '{'
        skipSpace();
        if (p_ < end_ && *p_ == '}') { ++p_; return true; }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return fail("expected a member name");
            // Members are appended in text order, and duplicate names are all kept; find returns
            // the first.
            out.members.emplace_back();
            if (!parseString(out.members.back().first)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return fail("expected ':'");
            ++p_;
            skipSpace();
            if (!parseValue(out.members.back().second, depth)) return false;
            skipSpace();
            if (p_ == end_) return fail("unterminated object");
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == '}') { ++p_; return true; }
            return fail("expected ',' or '}'");
        }
    }

    bool hex4(uint32_t& out) {
        // Exactly four hex digits are required. p_ moves only after all four are checked, so an
        // error offset points at the escape's digits.
        if (end_ - p_ < 4) return fail("truncated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p_[i];
            uint32_t d;
            if (c >= '0' && c <= '9') d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
            else return fail("invalid \\u escape");
            out = out * 16 + d;
        }
        p_ += 4;
        return true;
    }

    // Callers pass at most 0x10FFFF, since a surrogate pair tops out there, so the four-byte
    // branch covers everything above 0xFFFF.
    static void appendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xC0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += char(0xE0 | (cp >> 12));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        } else {
            s += char(0xF0 | (cp >> 18));
            s += char(0x80 | ((cp >> 12) & 0x3F));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
    }

    // A \u escape, with its low half when it is the high half of a surrogate
    // pair. An unpaired half becomes U+FFFD.
    bool unicodeEscape(std::string& out) {
        uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                const char* save = p_;
                p_ += 2;
                uint32_t low = 0;
                if (!hex4(low)) return false;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    cp = 0xFFFD;
                    // Rewinding lets the second escape be read again by parseString, so it can
                    // itself start a pair with whatever follows it.
                    p_ = save;  // the second escape stands on its own
                }
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
        return true;
    }

    bool parseString(std::string& out) {
        ++p_;  // opening quote
        out.clear();
        for (;;) {
            if (p_ == end_) return fail("unterminated string");
            const char c = *p_;
            if (c == '"') { ++p_; return true; }
            // Raw bytes 0x00 to 0x1F must be escaped in JSON. All other bytes, including ones that
            // are not valid UTF-8, are copied unchanged.
            if (uint8_t(c) < 0x20) return fail("control character in string");
            if (c != '\\') { out += c; ++p_; continue; }
            ++p_;
            if (p_ == end_) return fail("unterminated string");
            const char e = *p_++;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                if (!unicodeEscape(out)) return false;
                break;
            // Steps back so that the reported offset points at the bad escape letter.
            default: --p_; return fail("invalid escape");
            }
        }
    }

    bool digits() {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    bool parseNumber(double& out) {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        // A leading zero is taken alone, so in "012" the number ends after the 0 and the '1' then
        // fails in the caller.
        if (p_ < end_ && *p_ == '0') ++p_;
        else if (!digits()) return fail("invalid value");
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!digits()) return fail("invalid number");
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return fail("invalid number");
        }
        // from_chars converts exactly the span the grammar accepted. An overflow such as 1e999
        // gives an error code or infinity, and both fail.
        const auto r = std::from_chars(start, p_, out);
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(out)) {
            // Resets p_ so the offset in the message points at the start of the number.
            p_ = start;
            return fail("number out of range");
        }
        return true;
    }
};

}  // namespace

bool parseJson(const char* data, size_t size, JsonValue& out, std::string* error) {
    // The output is reset on entry and again on failure, so a false return never leaves a partial
    // tree.
    out = JsonValue();
    // A null DATA pointer is read as empty text, which fails with "unexpected end of text".
    Parser parser(data, data ? size : 0);
    if (parser.parseDocument(out)) return true;
    if (error) *error = parser.error();
    out = JsonValue();
    return false;
}

bool numberOf(const JsonValue& value, double& out) {
    if (value.kind == JsonValue::Kind::Number) {
        out = value.number;
        return true;
    }
    if (value.kind != JsonValue::Kind::String) return false;
    // The text must be one JSON number and nothing else.
    JsonValue v;
    // The string is parsed as a whole document, so " 12 " is accepted, while "12 ft", "" and "[1]"
    // are not.
    if (!parseJson(value.text.data(), value.text.size(), v) || v.kind != JsonValue::Kind::Number)
        return false;
    out = v.number;
    return true;
}

std::string_view stringMember(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.find(key);
    // The view points into OBJECT's own text, so it is valid only while the tree is alive and
    // unchanged.
    return v && v->isString() ? std::string_view(v->text) : std::string_view();
}

}  // namespace mkdata
