// Writes the seed corpus of fuzz_navdash into the folder given: SID and STAR
// exports of a small plan made by the program's own NavDash writer, with
// line ends and layouts varied.
#include "importfuzz.h"
#include "navengine.h"
#include "sidstar.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The item is zeroed first, so fields not set here are zero; strncpy copies at most size - 1
// characters, which keeps the last byte as a terminator and cuts longer texts.
PlanItem item(int type, const char* id, const char* name, double lat, double lon, double freq, double speed,
              double alt) {
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = type;
    std::strncpy(p.Id, id, sizeof p.Id - 1);
    std::strncpy(p.Name, name, sizeof p.Name - 1);
    p.Lat = lat;
    p.Lon = lon;
    p.Freq = freq;
    p.GroundSpeed = speed;
    p.Speed = speed;
    p.Alt = alt;
    return p;
}

// Removes every carriage return, not only those before a line feed, so each CRLF of the export
// becomes a bare LF.
std::string lfOnly(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_navdash_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The plan is created and cleared before items are added, and PlanFree at the end releases it.
    PlanCreate();
    PlanClear();
    // The items mix SID and STAR kinds, southern and eastern coordinates, an empty name, a zero
    // frequency and a negative altitude.
    const PlanItem items[] = {
        item(NAV_SID_VOR, "SEA", "SEATTLE", 47.435, -122.3097, 116.8, 250, 3000),
        item(NAV_SID_NDB, "BF", "BOEING", 47.5333, -122.3, 362, 250, 5000),
        item(NAV_SID_FIX, "ALKIA", "", -33.9461, 151.1772, 0, 1200, 12000),
        item(NAV_STAR_VOR, "PDX", "PORTLAND", 45.5864, -122.5969, 111.8, 210, 11000),
        item(NAV_STAR_FIX, "LAVAA", "LAVAA", 0.5, -0.25, 0, 180, -200),
    };
    for (const PlanItem& p : items) PlanAddItem(&p);
    // Value initialisation leaves every field not set below at zero, so both exports get the same
    // fixed time on each run.
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 14;
    const std::string sid = sidstar::NavDashText(sidstar::KindSid, "KSEA.SID", when);
    const std::string star = sidstar::NavDashText(sidstar::KindStar, "KPDX.STA", when);
    bool ok = importfuzz::WriteSeed(folder + "/sid.txt", sid) && importfuzz::WriteSeed(folder + "/star.txt", star) &&
              importfuzz::WriteSeed(folder + "/sid-lf.txt", lfOnly(sid));
    // One line without its end, indented, and one refused coordinate.
    ok = ok && importfuzz::WriteSeed(folder + "/last.txt", "   " + sidstar::NavDashLine(items[2]));
    // Overwrites ten characters from offset 29 of an exported line with an out-of-range degree
    // text, giving the refused coordinate; the line is then appended after the whole STAR export
    // with its own CRLF.
    std::string bad = sidstar::NavDashLine(items[0]);
    bad.replace(29, 10, "N99:99:99 ");
    ok = ok && importfuzz::WriteSeed(folder + "/bad.txt", star + bad + "\r\n");
    PlanFree();
    return ok ? 0 : 1;
}
