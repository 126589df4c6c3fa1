/*
 * Parses one JSON text by recursive descent. Reader walks a string_view with a single position,
 * and parse dispatches on the first character to object, array, string or scalar, each filling the
 * JsonValue passed in. Only the first failure's message is kept; document reports it with the
 * 1-based column where parsing stopped, and also rejects any text but spaces after the value.
 * Nesting beyond kMaxDepth fails instead of recursing further.
 */
#include "sim/json_value.h"

#include <charconv>

namespace quorvix::sim {

namespace {

// Deep enough for any recording; bounds the recursion on hostile input.
constexpr int kMaxDepth = 16;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> document(std::string& error) {
        JsonValue value;
        // The comma operator skips trailing space before comparing pos_ with the end, so "1 x"
        // fails as unexpected text at column 3.
        if (!parse(value, 0) || (skipSpace(), pos_ != text_.size())) {
            if (error_.empty()) error_ = "unexpected text";
            error = error_ + " at column " + std::to_string(pos_ + 1);
            return std::nullopt;
        }
        return value;
    }

private:
    bool parse(JsonValue& value, int depth) {
        // The top value is at depth 0 and each container's contents one deeper, so an item inside
        // 17 nested containers fails here.
        if (depth > kMaxDepth) return fail("nested too deeply");
        skipSpace();
        if (pos_ >= text_.size()) return fail("unexpected end");
        switch (text_[pos_]) {
            case '{':
                return object(value, depth);
            case '[':
                return array(value, depth);
            case '"':
                value.type = JsonValue::Type::string;
                return string(value.text);
            default:
                return scalar(value);
        }
    }

    bool object(JsonValue& value, int depth) {
        value.type = JsonValue::Type::object;
        ++pos_;
        if (take('}')) return true;
        do {
            skipSpace();
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (!take(':')) return fail("':' expected");
            // The member is pushed before its value is parsed, so the value is filled in place;
            // duplicate keys are all kept, and find returns the first.
            value.members.push_back({std::move(key), JsonValue{}});
            if (!parse(value.members.back().value, depth + 1)) return false;
            skipSpace();
        } while (take(','));
        // take returns true on the closing brace; otherwise fail records the message and returns
        // false.
        return take('}') || fail("'}' expected");
    }

    bool array(JsonValue& value, int depth) {
        value.type = JsonValue::Type::array;
        ++pos_;
        skipSpace();
        if (take(']')) return true;
        do {
            // As with object members, the item is appended first and parsed in place, so a failure
            // leaves a partly filled item behind in a value that is thrown away.
            value.items.emplace_back();
            if (!parse(value.items.back(), depth + 1)) return false;
            skipSpace();
        } while (take(','));
        return take(']') || fail("']' expected");
    }

    bool string(std::string& out) {
        if (!take('"')) return fail("'\"' expected");
        while (pos_ < text_.size()) {
            // pos_ moves past each character before it is looked at, so after the closing quote it
            // points just beyond the string.
            const char c = text_[pos_++];
            if (c == '"') return true;
            // Bytes of 0x20 and above, UTF-8 sequences included, are copied unchanged; raw control
            // bytes must arrive escaped.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
            } else if (!escape(out)) {
                return false;
            }
        }
        return fail("unterminated string");
    }

    bool escape(std::string& out) {
        if (pos_ >= text_.size()) return fail("unterminated string");
        const char c = text_[pos_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return unicode(out);
            default:
                return fail("unknown escape");
        }
    }

    // Code points below 0x800 only: the recordings escape nothing but control characters.
    bool unicode(std::string& out) {
        unsigned code = 0;
        if (pos_ + 4 > text_.size()) return fail("short \\u escape");
        // Exactly four hex digits are required, in either case; the end check rejects a shorter
        // run such as "12G4", which from_chars would stop early on.
        const auto [end, ec] =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16);
        if (ec != std::errc() || end != text_.data() + pos_ + 4) return fail("bad \\u escape");
        pos_ += 4;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            return fail("\\u escape beyond U+07FF");
        }
        return true;
    }

    bool scalar(JsonValue& value) {
        // The literals are matched as prefixes, so "trueX" reads true and leaves the X for the
        // caller to reject.
        for (const auto& [word, type, flag] : {Word{"true", JsonValue::Type::boolean, true},
                                               Word{"false", JsonValue::Type::boolean, false},
                                               Word{"null", JsonValue::Type::null, false}}) {
            if (text_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                value.type = type;
                // flag is false for null, so boolean stays false for it.
                value.boolean = flag;
                return true;
            }
        }
        const char* begin = text_.data() + pos_;
        // Integer from_chars into int64 takes an optional minus and decimal digits only, so "+1"
        // fails, "007" reads 7, and a number outside int64 fails with result_out_of_range.
        const auto [end, ec] = std::from_chars(begin, text_.data() + text_.size(), value.number);
        if (ec != std::errc()) return fail("value expected");
        pos_ += static_cast<std::size_t>(end - begin);
        // A '.' or exponent right after the digits is refused here, so the message names the cause
        // instead of a later "expected" error.
        if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
            return fail("only whole numbers are read");
        value.type = JsonValue::Type::number;
        return true;
    }

    struct Word {
        std::string_view word;
        JsonValue::Type type;
        bool flag;
    };

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }
    bool take(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// A linear scan over members in their text order, returning the first key that matches.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const Member& member : members)
        if (member.key == key) return &member.value;
    return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
    return Reader(text).document(error);
}

}  // namespace quorvix::sim
