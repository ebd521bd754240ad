/*
 * Keeps the adventure maker's plain-text lists: the callsign file of "name,sound" lines, the ATC
 * chatter list of sound file names, and the weather module list. Each Ensure function creates its
 * file with default lines only when the file does not exist yet. Reading goes through readLines;
 * writing goes through writeLines, which ends every line with CR LF and passes the whole text to
 * krv::WriteWholeFile. Chatter entries are upper-cased and deduplicated both when read and when
 * added, and both paths cap the list at kMaxChatterEntries.
 */
#include "advlists.h"

#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "wholefile.h"


#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace adv {

namespace fs = std::filesystem;

namespace {

// EnsureCallsignFile writes these when no callsign file exists; each entry is a name, a comma,
// then a sound file.
constexpr const char* kDefaultCallsigns[] = {
    "Air Canada,FSAIR.WAV", "American,FSAME.WAV",    "Aztec,FSAZT.WAV",      "Baron,FSBAR.WAV",
    "BeechCraft,FSBEE.WAV", "Bonanza,FSBON.WAV",     "Cessna,FSCES.WAV",     "Cherokee,FSCHE.WAV",
    "Citation,FSCIT.WAV",   "Continental,FSCON.WAV", "Delta,FSDEL.WAV",      "Experimental,FSEXP.WAV",
    "Falcon,FSFAL.WAV",     "GlasAir,FSGLA.WAV",     "Grumman,FSGRU.WAV",    "Gulfstream,FSGUL.WAV",
    "KingAir,FSKIN.WAV",    "KLM,FSKLM.WAV",         "Lancair,FSLAN.WAV",    "Learjet,FSLEA.WAV",
    "Lufhtansa,FSLUF.WAV",  "Mooney,FSMOO.WAV",      "Northwest,FSNOR.WAV",  "Piper,FSPIP.WAV",
    "Schweizer,FSSCH.WAV",  "Sopwith,FSSOP.WAV",     "Southwest,FSSOU.WAV",  "Speedbird,FSSPE.WAV",
    "TBM,FSTBM.WAV",        "Twa,FSTWA.WAV",         "TwinCessna,FSTWI.WAV", "United,FSUNI.WAV",
    "USAir,FSUS.WAV",       "Westwind,FSWES.WAV",
};

// The default weather module beside the program.
constexpr const char* kDefaultWeatherModule = "KVWEATH.so";

std::string upper(std::string s) {
    // Each byte goes through unsigned char, so characters above 127 reach toupper as valid
    // non-negative values.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerText(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A missing or unreadable file gives an empty list; a trailing CR is dropped, so CR LF and LF
    // files read the same.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Lines end with CR LF, as the files were always written; the file is
// replaced only when complete.
bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    int err = 0;
    // The error code in err is not passed on; callers only get the bool.
    return krv::WriteWholeFile(path, text, err);
}

}  // namespace

std::string AdventureProgramFolder() {
    const std::string folder = settings::ReadString("ProgramPath");
    // An empty ProgramPath setting falls back to SystemFolder().
    return folder.empty() ? SystemFolder() : WithSlash(folder);
}

bool EnsureCallsignFile(const std::string& path) {
    if (exists(path)) return true;
    return writeLines(path, std::vector<std::string>(std::begin(kDefaultCallsigns), std::end(kDefaultCallsigns)));
}

std::vector<CallsignLine> ReadCallsignFile(const std::string& path) {
    std::vector<CallsignLine> out;
    for (const std::string& line : readLines(path)) {
        const size_t comma = line.find(',');
        // Lines without a comma are skipped. Everything after the first comma, further commas
        // included, becomes the sound column; for example, " KLM , FSKLM.WAV" gives KLM and
        // FSKLM.WAV.
        if (comma == std::string::npos) continue;
        out.push_back({trim(line.substr(0, comma)), trim(line.substr(comma + 1))});
    }
    return out;
}

bool WriteCallsignFile(const std::string& path, std::vector<CallsignLine> lines) {
    std::vector<std::string> text;
    for (const CallsignLine& l : lines) text.push_back(l.name + "," + l.sound);
    // The sort ignores case and is stable, so lines that differ only in case keep their given
    // order.
    std::stable_sort(text.begin(), text.end(),
                     [](const std::string& a, const std::string& b) { return lowerText(a) < lowerText(b); });
    return writeLines(path, text);
}

// For example, FSAIR.WAV gives FSAIR; a name without a dot comes back whole.
std::string CallsignFileColumn(const std::string& sound) { return sound.substr(0, sound.find('.')); }

bool EnsureDefaultChatter(const std::string& path) {
    if (exists(path)) return true;
    std::vector<std::string> lines;
    // The default list runs from T001.Wav to T080.Wav.
    for (int i = 1; i <= 80; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d.Wav", i);
        lines.emplace_back(name);
    }
    return writeLines(path, lines);
}

std::vector<std::string> ReadChatterFile(const std::string& path) {
    std::vector<std::string> lines = readLines(path);
    // The cut to kMaxChatterEntries happens before blanks and duplicates are dropped, so those
    // lines still use up places.
    if (lines.size() > size_t(kMaxChatterEntries)) lines.resize(size_t(kMaxChatterEntries));
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (std::string& line : lines) {
        std::string entry = upper(trim(line));
        // The insert fails for an entry seen before, so only the first copy is kept.
        if (entry.empty() || !seen.insert(entry).second) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

bool WriteChatterFile(const std::string& path, const std::vector<std::string>& entries) {
    return writeLines(path, entries);
}

ChatterAddResult AddChatter(std::vector<std::string>& list, const std::vector<std::string>& files) {
    ChatterAddResult r;
    std::unordered_set<std::string> seen(list.begin(), list.end());
    for (const std::string& f : files) {
        // The limit is checked before each file; once the list holds kMaxChatterEntries, adding
        // stops and the remaining files are not looked at.
        if (list.size() >= size_t(kMaxChatterEntries)) {
            r.limitReached = true;
            break;
        }
        // Entries are upper-cased to match ReadChatterFile's entries, but unlike them they are not
        // trimmed.
        std::string entry = upper(f);
        if (!seen.insert(entry).second) {
            r.duplicates = true;
            continue;
        }
        list.push_back(std::move(entry));
        ++r.added;
    }
    return r;
}

bool EnsureWeatherList(const std::string& path, const std::string& installFolder) {
    if (exists(path)) return true;
    // The single line is the install folder with a slash and kDefaultWeatherModule, then a comma
    // and the description.
    return writeLines(path, {WithSlash(installFolder) + kDefaultWeatherModule + ",Default weather dialog"});
}

}  // namespace adv
