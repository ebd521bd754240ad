// aplc32: the adventure compiler.
//
//   aplc32 SWITCH SOURCE [ADVENTURE]
//
// SWITCH is -95, -98, -2000 or -2002 and must agree with the source's TARGET
// statement. The source (docs/ADVENTURE-SOURCE.md) is checked statement by
// statement; every fault is printed as "FILE(LINE): error: TEXT". Without
// faults the compiled adventure is written next to the source (its name with
// the extension ".adv") and a summary is printed that holds no "error". The
// ADVENTURE argument names where the adventure will be installed; it is
// recorded in the compiled file, not written.
//
// Exit codes: 0 compiled, 1 faults in the source, 2 bad command line or a
// file that could not be read or written.
#include "winpath.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The argument types a statement can take; checkArg holds the test for each one.
enum class Kind { Text, Word, Int, Number, Lat, Lon, Freq, FreqOrNone };

struct Statement {
    const char* keyword;
    std::vector<Kind> args;
    // Checked only against the first argument, and compared in upper case.
    const char* words = nullptr;  // allowed values of the first Word argument, blank-separated
};

// The statements of the language, in the order of their codes in the compiled file.
const std::vector<Statement>& statements() {
    using K = Kind;
    // A statement's position in this list becomes its code byte in the compiled file, so inserting
    // or reordering entries renumbers the codes.
    static const std::vector<Statement> list = {
        {"ADVENTURE", {K::Text}},
        {"TARGET", {K::Word}, "FS95 FS98 FS2000 FS2002"},
        {"STYLE", {K::Word}, "TOWER RADAR"},
        {"OPTION", {K::Word, K::Int}},
        {"PILOT", {K::Text, K::Text, K::Text}},
        {"STATION", {K::Word, K::Freq, K::Text},
         "CLEARANCE GROUND TOWER DEPARTURE FSS ATIS CENTER ARR_ATIS ARR_GROUND APPROACH ARR_TOWER SPARE"},
        {"LIMITS", {K::Word, K::Int, K::Int}, "DEPARTURE ARRIVAL"},
        {"MISSED", {K::Int}},
        {"SPEEDS", {K::Int, K::Int}},
        {"TOLERANCE", {K::Int, K::Int, K::Int}},
        {"RELIABILITY", {K::Int}},
        {"SITUATION", {K::Text}},
        {"CHATTER", {K::Text}},
        {"DEPARTURE_RUNWAY", {K::Word, K::Number, K::Number, K::Lat, K::Lon}},
        {"ARRIVAL_RUNWAY",
         {K::Word, K::Number, K::Number, K::Number, K::Number, K::Lat, K::Lon, K::FreqOrNone, K::Word, K::Number}},
        {"WAYPOINT", {K::Word, K::Word, K::Lat, K::Lon, K::Int}},
        {"ALTERNATE", {K::Word, K::Text, K::Lat, K::Lon, K::Int}},
        {"WEATHER", {K::Word, K::Int, K::Int, K::Int, K::Int, K::Word, K::Int, K::Int, K::Int}, "DEPARTURE ENROUTE ARRIVAL"},
        {"SAY", {K::Word, K::Text}, "DEPARTURE ENROUTE ARRIVAL"},
        {"INCLUDE", {K::Text}},
        {"END", {}},
    };
    return list;
}

struct Token {
    std::string text;
    // Lets a quoted "END" be told apart from the keyword END and from a bare word.
    bool quoted = false;
};

struct Compiled {
    uint8_t code;
    // Holds the arguments as written, with unquoted words upper-cased and quoted texts kept as
    // they are.
    std::vector<std::string> args;
};

class Checker {
public:
    // errors, counts, target and ended are shared by the main file and every included file, so a
    // single Checker follows the whole source.
    int errors = 0;
    std::vector<Compiled> out;
    // Counts each keyword that was accepted, by its upper-cased name; main reads it for the
    // statements that are required.
    std::map<std::string, int> counts;
    std::string target;
    bool ended = false;

    void error(const std::string& file, int line, const std::string& text) {
        std::printf("%s(%d): error: %s\n", file.c_str(), line, text.c_str());
        ++errors;
    }

    // Splits LINE into words and quoted texts; false on an unclosed quote.
    static bool tokenize(const std::string& line, std::vector<Token>& tokens) {
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            // Outside quotes a semicolon starts a comment; inside quotes it is plain text.
            if (c == ';') break;
            if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
            Token t;
            if (c == '"') {
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        // A doubled quote inside a quoted text stands for a single quote: "say
                        // ""hi""" gives say "hi".
                        if (i + 1 < line.size() && line[i + 1] == '"') { t.text += '"'; i += 2; continue; }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += line[i++];
                }
                if (!closed) return false;
            } else {
                // A bare word also stops at a quote, so abc"d" gives two tokens.
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';' &&
                       line[i] != '"')
                    t.text += line[i++];
            }
            tokens.push_back(t);
        }
        return true;
    }

    static bool number(const std::string& s, double& v, bool integer) {
        if (s.empty()) return false;
        char* end = nullptr;
        if (integer) {
            const long n = std::strtol(s.c_str(), &end, 10);
            v = double(n);
        } else {
            v = std::strtod(s.c_str(), &end);
        }
        // The whole string has to be consumed, and the character test then rejects forms that
        // strtod accepts, such as 1e5, inf or hex. In integer mode strtol stops at the dot, so
        // "1.5" fails.
        if (*end != '\0') return false;
        for (char c : s)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return false;
        return true;
    }

    static bool word(const std::string& s) {
        if (s.empty()) return false;
        for (char c : s)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
        return true;
    }

    static std::string upper(std::string s) {
        // Keywords and words are case-insensitive because both sides are upper-cased before they
        // are compared.
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // Returns an empty string when the token fits the kind; otherwise it returns the message to
    // report.
    std::string checkArg(Kind kind, const Token& t, const char* words, bool first) {
        double v = 0;
        switch (kind) {
            case Kind::Text:
                if (!t.quoted) return "a quoted text was expected, not '" + t.text + "'";
                return {};
            case Kind::Word:
                if (t.quoted || !word(t.text)) return "a word was expected, not '" + t.text + "'";
                if (words && first) {
                    std::istringstream in(words);
                    std::string w;
                    while (in >> w)
                        if (w == upper(t.text)) return {};
                    return "'" + t.text + "' is not one of: " + words;
                }
                return {};
            case Kind::Int:
                if (t.quoted || !number(t.text, v, true)) return "a whole number was expected, not '" + t.text + "'";
                return {};
            case Kind::Number:
                if (t.quoted || !number(t.text, v, false)) return "a number was expected, not '" + t.text + "'";
                return {};
            case Kind::Lat:
                if (t.quoted || !number(t.text, v, false) || v < -90 || v > 90)
                    return "a latitude (-90 to 90) was expected, not '" + t.text + "'";
                return {};
            case Kind::Lon:
                if (t.quoted || !number(t.text, v, false) || v < -180 || v > 180)
                    return "a longitude (-180 to 180) was expected, not '" + t.text + "'";
                return {};
            case Kind::FreqOrNone:
                // A bare "-" stands for no frequency; anything else falls through to the frequency
                // test.
                if (!t.quoted && t.text == "-") return {};
                [[fallthrough]];
            case Kind::Freq:
                // A dot is required, so "121" is rejected while "121.5" passes; 137.0 itself is
                // out of range.
                if (t.quoted || !number(t.text, v, false) || v < 108.0 || v >= 137.0 ||
                    t.text.find('.') == std::string::npos)
                    return "a radio frequency (108.00 to 136.99) was expected, not '" + t.text + "'";
                return {};
        }
        return {};
    }

    // Checks one file; INCLUDED files may hold no ADVENTURE, TARGET, INCLUDE or END.
    void checkFile(const std::string& file, bool included, int depth) {
        // Sources written on Windows name files in any case.
        std::ifstream in(krv::ResolveCaseInsensitive(file), std::ios::binary);
        if (!in) {
            std::printf("%s: error: cannot read the file\n", file.c_str());
            ++errors;
            return;
        }
        // Opening in binary mode with CR stripped below lets both LF and CRLF sources read the
        // same.
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<Token> tokens;
            if (!tokenize(line, tokens)) {
                error(file, number, "the quoted text is not closed");
                continue;
            }
            if (tokens.empty()) continue;
            // Because ended is shared, this also rejects statements in files included after END.
            if (ended) {
                error(file, number, "statement after END");
                continue;
            }
            const std::string key = upper(tokens[0].text);
            const auto& list = statements();
            size_t code = 0;
            while (code < list.size() && key != list[code].keyword) ++code;
            if (tokens[0].quoted || code == list.size()) {
                error(file, number, "unknown statement '" + tokens[0].text + "'");
                continue;
            }
            const Statement& st = list[code];
            // Marking ADVENTURE as counted makes counts non-empty, so this fault is reported only
            // once per source.
            if (!included && counts.empty() && key != "ADVENTURE") {
                error(file, number, "the source must begin with ADVENTURE");
                counts["ADVENTURE"] = 0;
            }
            if (included && (key == "ADVENTURE" || key == "TARGET" || key == "END")) {
                error(file, number, key + " is not allowed in an included file");
                continue;
            }
            // The number of arguments must match exactly; no argument is optional.
            if (tokens.size() - 1 != st.args.size()) {
                error(file, number, key + " takes " + std::to_string(st.args.size()) + " values, not " +
                                        std::to_string(tokens.size() - 1));
                continue;
            }
            bool ok = true;
            // Every argument is checked, so each bad argument in a line gets its own error.
            for (size_t a = 0; a < st.args.size(); ++a) {
                const std::string problem = checkArg(st.args[a], tokens[a + 1], st.words, a == 0);
                if (!problem.empty()) {
                    error(file, number, key + ": " + problem);
                    ok = false;
                }
            }
            if (!ok) continue;
            // Duplicates are caught only after the arguments pass, so a malformed second TARGET
            // reports its argument faults instead.
            if ((key == "ADVENTURE" || key == "TARGET" || key == "STYLE") && counts[key] > 0) {
                error(file, number, key + " may appear only once");
                continue;
            }
            // INCLUDE is counted even when the depth check below rejects it.
            ++counts[key];
            if (key == "TARGET") target = upper(tokens[1].text);
            if (key == "END") ended = true;
            if (key == "INCLUDE") {
                // The main file is at depth 0, so files can be nested four levels deep; an INCLUDE
                // at depth 4 is refused.
                if (depth >= 4) {
                    error(file, number, "INCLUDE nested too deeply");
                    continue;
                }
                // The path is taken as written in the source, and the included statements join out
                // at this point; INCLUDE itself never reaches the compiled file.
                checkFile(tokens[1].text, true, depth + 1);
                continue;
            }
            Compiled c{uint8_t(code), {}};
            // The arguments are stored without their quotes; the code byte alone tells the reader
            // each one's kind.
            for (size_t a = 1; a < tokens.size(); ++a)
                c.args.push_back(tokens[a].quoted ? tokens[a].text : upper(tokens[a].text));
            out.push_back(std::move(c));
        }
    }
};

void put16(std::string& b, uint32_t v) {
    // Little-endian; put32 writes the low half first, so 0x01020304 becomes 04 03 02 01.
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void put32(std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::string compiledName(const std::string& source) {
    // Only a dot after the last '/' counts as an extension: "src/trip.apl" gives "src/trip.adv",
    // and "a.b/trip" gives "a.b/trip.adv".
    const size_t slash = source.find_last_of('/');
    const size_t dot = source.find_last_of('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? source.substr(0, dot)
                                 : source;
    return stem + ".adv";
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("APLC32 adventure compiler (Korvane stand-in)\n");
    // The ADVENTURE argument is optional; with three arguments installed stays empty.
    if (argc < 3 || argc > 4) {
        std::printf("error: usage: aplc32 -95|-98|-2000|-2002 SOURCE [ADVENTURE]\n");
        return 2;
    }
    const std::map<std::string, std::string> switches = {
        {"-95", "FS95"}, {"-98", "FS98"}, {"-2000", "FS2000"}, {"-2002", "FS2002"}};
    const auto sw = switches.find(argv[1]);
    if (sw == switches.end()) {
        std::printf("error: unknown switch %s (use -95, -98, -2000 or -2002)\n", argv[1]);
        return 2;
    }
    const std::string source = argv[2];
    const std::string installed = argc == 4 ? argv[3] : "";
    std::printf("Compiling %s for %s\n", source.c_str(), sw->second.c_str());

    Checker checker;
    checker.checkFile(source, false, 0);
    // No ADVENTURE and no errors means the file held no statements at all.
    if (checker.counts.count("ADVENTURE") == 0 && checker.errors == 0)
        checker.error(source, 1, "the source is empty");
    auto need = [&](const char* key, int least, const char* what) {
        auto it = checker.counts.find(key);
        // A key that was never seen counts as 0.
        if ((it == checker.counts.end() ? 0 : it->second) < least) checker.error(source, 0, what);
    };
    // The whole-source checks run only when every statement was clean, so one fault does not bring
    // a flood of "missing" reports.
    if (checker.errors == 0) {
        need("TARGET", 1, "TARGET is missing");
        need("DEPARTURE_RUNWAY", 1, "at least one DEPARTURE_RUNWAY is needed");
        need("ARRIVAL_RUNWAY", 1, "at least one ARRIVAL_RUNWAY is needed");
        need("WAYPOINT", 2, "at least two WAYPOINTs are needed");
        if (!checker.ended) checker.error(source, 0, "END is missing");
        // An empty target means TARGET was missing, which is reported above.
        if (!checker.target.empty() && checker.target != sw->second)
            checker.error(source, 0, "TARGET " + checker.target + " does not match the switch " + argv[1]);
    }
    if (checker.errors) {
        std::printf("%d error(s); nothing written\n", checker.errors);
        return 1;
    }

    // Layout: "KADV", version 1, the switch number, the installed name with its 16-bit length, a
    // 32-bit statement count, then for each statement a code byte, an argument-count byte, and
    // each argument as a 16-bit length followed by its bytes.
    std::string bytes = "KADV";
    put16(bytes, 1);
    // Skips the dash: "-2002" is stored as 2002 and "-95" as 95.
    put16(bytes, uint32_t(std::atoi(argv[1] + 1)));
    put16(bytes, uint32_t(installed.size()));
    bytes += installed;
    put32(bytes, uint32_t(checker.out.size()));
    for (const Compiled& c : checker.out) {
        bytes += char(c.code);
        // Fits in a byte, since the longest statement takes ten arguments.
        bytes += char(c.args.size());
        for (const std::string& a : c.args) {
            put16(bytes, uint32_t(a.size()));
            bytes += a;
        }
    }
    const std::string target = compiledName(source);
    std::ofstream o(target, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), std::streamsize(bytes.size()));
    o.close();
    // The state is checked after close, so a failed open, write or flush all exit with 2.
    if (!o) {
        std::printf("error: cannot write %s\n", target.c_str());
        return 2;
    }
    std::printf("%zu statements compiled, no faults found\n", checker.out.size());
    std::printf("Written %s (%zu bytes)\n", target.c_str(), bytes.size());
    return 0;
}
