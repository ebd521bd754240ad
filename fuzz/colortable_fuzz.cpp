// Fuzz target: "Colors.Dbf", the colour combinations table.
//
// Each input is the whole file. The dBase reader must either refuse it or
// give a table that writes back and reads again to the same records. When it
// is a colour table (NAME and the 26 colour fields), every combination is
// listed, looked up by name and loaded into a colour set; then, for one
// input in four, one is
// replaced, the deleted records are packed away, and the file opened again
// must hold exactly the names that should be left.
#include "colortable.h"
#include "colorset.h"
#include "fuzzfiles.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_path;

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr krv::dbf::Date kDate{2001, 6, 15};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = krvfuzz::scratchFolder("colortable") + "/" + ColorTableFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table itself: a round trip through its bytes.
    krv::dbf::Table table;
    if (table.parse(data, size)) {
        const std::vector<uint8_t> bytes = table.bytes(kDate);
        krv::dbf::Table again;
        check(again.parse(bytes.data(), bytes.size()));
        check(again.recordCount() == table.recordCount());
        check(again.fields().size() == table.fields().size());
        for (size_t r = 0; r < table.recordCount(); ++r) {
            check(again.deleted(r) == table.deleted(r));
            for (size_t f = 0; f < table.fields().size(); ++f) check(again.raw(r, f) == table.raw(r, f));
        }
    }

    krvfuzz::writeInput(g_path, data, size);
    ColorTable colors;
    if (!colors.open(g_path)) return 0;
    const std::vector<std::string> names = colors.names();
    for (const std::string& name : names) check(colors.find(name) >= 0);
    ColorSet set = DefaultColorSet;
    for (size_t r = 0; r < colors.table().recordCount(); ++r) colors.load(int(r), set);

    // For one input in four: replace the first combination in use (or add
    // one), then pack.
    if (!krvfuzz::oneIn(4, data, size)) return 0;
    int replace = -1;
    std::vector<std::string> expected;
    for (size_t r = 0; r < colors.table().recordCount(); ++r) {
        if (colors.table().deleted(r)) continue;
        if (replace < 0) replace = int(r);
        else expected.emplace_back(colors.table().text(r, size_t(colors.table().fieldIndex("NAME"))));
    }
    if (!colors.store("Fuzz colours", set, replace)) return 0;
    // The name as its field holds it (a narrow field cuts it).
    const auto& nameField = colors.table().fields()[size_t(colors.table().fieldIndex("NAME"))];
    std::string stored = std::string("FUZZ COLOURS").substr(0, nameField.length);
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    expected.push_back(stored);
    if (!colors.pack()) return 0;

    ColorTable reopened;
    check(reopened.open(g_path));
    check(reopened.names() == expected);
    check(reopened.table().recordCount() == expected.size());
    // Colours come back when their fields are wide enough for them.
    bool wide = true;
    for (const char* field : ColorSlotFields)
        wide = wide && reopened.table().fields()[size_t(reopened.table().fieldIndex(field))].length >= 10;
    if (wide) {
        ColorSet back = DefaultColorSet;
        reopened.load(int(expected.size() - 1), back);
        check(std::memcmp(&back, &set, sizeof set) == 0);
    }
    return 0;
}
