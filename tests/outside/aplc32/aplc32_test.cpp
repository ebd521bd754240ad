// The adventure compiler: a clean source compiles into the documented file,
// and every kind of fault gives an "error" line with its place and writes
// nothing.
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// code stays -1 unless compile fills it; output holds stdout and stderr merged.
struct Outcome {
    int code = -1;
    std::string output;
};

// Runs the compiler for at most 10 seconds, and a timeout is counted as a test failure. The exit
// code and merged output are returned either way.
Outcome compile(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(KRV_APLC32, args);
    EXPECT_TRUE(p.waitForFinished(10000));
    return {p.exitCode(), p.readAll().toStdString()};
}

const std::string kGood =
    "; a small adventure\n"
    "ADVENTURE \"Rome to \"\"Naples\"\"\"\n"
    "TARGET fs98\n"
    "STYLE TOWER\n"
    "OPTION VOICE 1\n"
    "PILOT \"NOID\" \"FSAIR\" \"Air Canada\"\n"
    "STATION TOWER 118.70 \"Fiumicino Tower\"  ; comment after a statement\n"
    "\n"
    "DEPARTURE_RUNWAY 16L 160 12795 41.8206 12.2478\n"
    "ARRIVAL_RUNWAY 24 240 8635 10 2000 40.8890 14.3011 110.50 ILS 3.0\n"
    "ARRIVAL_RUNWAY 06 060 8635 10 2000 40.8810 14.2711 - VISUAL 0\n"
    "WAYPOINT LIRF AIRPORT 41.8003 12.2389 15\n"
    "WAYPOINT LIRN AIRPORT 40.8860 14.2908 294\n"
    "WEATHER DEPARTURE 270 10 0 10 FEW 3000 15 1013\n"
    "SAY ARRIVAL \"Cleared to land\"\n"
    "END\n";

class Aplc32 : public ::testing::Test {
protected:
    // Writes TEXT into the temp folder and returns its path; the compiled file is expected beside
    // it as rome.adv.
    std::string source(const std::string& text, const std::string& name = "rome.apl") {
        const std::string path = tmp.file(name);
        krvtest::writeText(path, text);
        return path;
    }
    krvtest::TempDir tmp;
};

TEST_F(Aplc32, CleanSourceWritesTheCompiledFileNextToIt) {
    const std::string src = source(kGood);
    // The third argument is a name recorded inside the file, not where it is written: the output
    // goes next to the source, and nothing appears at that path.
    const Outcome r = compile({"-98", QString::fromStdString(src), "/games/FS98/ADV/ROME.ADV"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    const std::vector<uint8_t> adv = krvtest::readFile(tmp.file("rome.adv"));
    ASSERT_GT(adv.size(), 12u);
    // The header as read here: "KADV", then little-endian 16-bit values 1 and 98 (the -98 switch),
    // a 16-bit name length, the name, and a 32-bit statement count.
    EXPECT_EQ(std::string(adv.begin(), adv.begin() + 4), "KADV");
    EXPECT_EQ(adv[4] | adv[5] << 8, 1);
    EXPECT_EQ(adv[6] | adv[7] << 8, 98);
    const size_t nameLength = size_t(adv[8] | adv[9] << 8);
    EXPECT_EQ(std::string(adv.begin() + 10, adv.begin() + 10 + long(nameLength)), "/games/FS98/ADV/ROME.ADV");
    size_t at = 10 + nameLength;
    // The top byte is widened to uint32_t before the shift by 24, so a byte of 128 or more does
    // not shift into the sign of an int.
    const uint32_t count = adv[at] | adv[at + 1] << 8 | adv[at + 2] << 16 | uint32_t(adv[at + 3]) << 24;
    EXPECT_EQ(count, 14u);
    at += 4;
    // ADVENTURE (code 0) with its text, quotes undoubled.
    EXPECT_EQ(adv[at], 0);
    // The byte after the code is 1 for ADVENTURE and 0 for END, followed here by a 16-bit text
    // length and the text.
    EXPECT_EQ(adv[at + 1], 1);
    const size_t len = size_t(adv[at + 2] | adv[at + 3] << 8);
    EXPECT_EQ(std::string(adv.begin() + long(at + 4), adv.begin() + long(at + 4 + len)), "Rome to \"Naples\"");
    // the last statement is END (code 20) without values.
    EXPECT_EQ(adv[adv.size() - 2], 20);
    EXPECT_EQ(adv.back(), 0);
    EXPECT_FALSE(fs::exists("/games/FS98/ADV/ROME.ADV"));
}

// The include names EXTRA.APL while the file on disk is extra.apl, so the compile succeeds only if
// the include is found regardless of letter case.
TEST_F(Aplc32, IncludedFilesAreCheckedInPlaceAndFoundInAnyCase) {
    source("SAY ENROUTE \"Extra\"\nOPTION DEBUG 1\n", "extra.apl");
    std::string text = kGood;
    text.insert(text.rfind("END"), "INCLUDE \"" + tmp.file("EXTRA.APL") + "\"\n");
    const Outcome r = compile({"-98", QString::fromStdString(source(text))});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(tmp.file("rome.adv")));
}

TEST_F(Aplc32, FaultsGiveErrorLinesWithTheirPlaceAndNoFile) {
    // Replaces only the first occurrence of FROM in kGood.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string t = kGood;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* sw;
        std::string expected;  // a part of the output
    };
    const std::vector<Case> cases = {
        {"unknown statement", replaced("OPTION VOICE 1", "FLY HIGH"), "-98", "(5): error: unknown statement 'FLY'"},
        {"unclosed quote", replaced("\"Air Canada\"", "\"Air Canada"), "-98", "(6): error: the quoted text is not closed"},
        {"latitude out of range", replaced("41.8206", "91.5"), "-98", "(9): error: DEPARTURE_RUNWAY: a latitude"},
        {"frequency", replaced("118.70", "99.00"), "-98", "(7): error: STATION: a radio frequency"},
        {"role", replaced("STATION TOWER", "STATION PILOT"), "-98", "error: STATION: 'PILOT' is not one of"},
        {"word expected", replaced("16L", "\"16 L\""), "-98", "(9): error: DEPARTURE_RUNWAY: a word was expected"},
        {"too few values", replaced("OPTION VOICE 1", "OPTION VOICE"), "-98", "(5): error: OPTION takes 2 values, not 1"},
        {"no END", replaced("END\n", ""), "-98", "(0): error: END is missing"},
        {"after END", kGood + "SAY ARRIVAL \"late\"\n", "-98", "(17): error: statement after END"},
        {"not first", replaced("; a small adventure", "STYLE RADAR"), "-98", "(1): error: the source must begin with ADVENTURE"},
        {"twice", replaced("STYLE TOWER", "TARGET FS98"), "-98", "(4): error: TARGET may appear only once"},
        {"no waypoints", replaced("WAYPOINT LIRN AIRPORT 40.8860 14.2908 294\n", ""), "-98", "at least two WAYPOINTs"},
        {"switch", kGood, "-2000", "error: TARGET FS98 does not match the switch -2000"},
        {"include with END", replaced("END\n", "INCLUDE \"" + tmp.file("bad.apl") + "\"\nEND\n"), "-98",
         "bad.apl(1): error: END is not allowed in an included file"},
        {"missing include", replaced("END\n", "INCLUDE \"" + tmp.file("none.apl") + "\"\nEND\n"), "-98",
         "none.apl: error: cannot read the file"},
    };
    // bad.apl, holding only END, is written before the loop for the "include with END" case.
    source("END\n", "bad.apl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rome.adv is removed before each case, so a file left by an earlier case cannot hide one
        // written by a faulty compile.
        fs::remove(tmp.file("rome.adv"));
        const Outcome r = compile({c.sw, QString::fromStdString(source(c.text))});
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(tmp.file("rome.adv")));
    }
}

TEST_F(Aplc32, BadCommandLinesAreRefused) {
    const std::string src = source(kGood);
    // No arguments, a switch with no source, the unknown switch -99 and a missing source must each
    // give a nonzero exit and an "error" line.
    for (const QStringList& args : {QStringList{}, QStringList{"-98"}, QStringList{"-99", QString::fromStdString(src)},
                                    QStringList{"-98", QString::fromStdString(tmp.file("missing.apl"))}}) {
        const Outcome r = compile(args);
        EXPECT_NE(r.code, 0) << args.join(' ').toStdString();
        EXPECT_NE(r.output.find("error"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(tmp.file("rome.adv")));
}

}  // namespace
