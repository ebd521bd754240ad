#include "advfiles.h"

#include "profile.h"
#include "settings.h"
#include "shell/programpaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace adv {

namespace fs = std::filesystem;

std::string SettingsFileFor(const std::string& planPath) {
    fs::path p(planPath);
    p.replace_extension(".ini");
    return p.string();
}

bool LoadRecord(const std::string& settingsFile, AdventureRecord& record) {
    ResetRecord(record);
    AdventureRecord stored;
    krv::Profile file(settingsFile);
    const bool read = file.readStruct(kSettingsSection, kRecordKey, &stored, sizeof stored);
    if (read) {
        record = stored;
        TerminateTexts(record);
    }
    SetFieldText(record.SettingsFile, settingsFile);
    return read;
}

bool SaveRecord(const std::string& settingsFile, const AdventureRecord& record, int* error) {
    krv::Profile file(settingsFile);
    const bool ok = file.eraseSection(kSettingsSection) &&
                    file.writeStruct(kSettingsSection, kRecordKey, &record, sizeof record);
    if (error) *error = ok ? 0 : (file.lastError() ? file.lastError() : EIO);
    return ok;
}

int CountRunways(const std::string& settingsFile, const char* section) {
    krv::Profile file(settingsFile);
    int n = 0;
    for (const auto& [key, value] : file.sectionValues(section))
        if (!value.empty()) ++n;
    return n;
}

std::string WriteModuleListPath() { return ProgramEntry(SystemFolder(), "AdvPlugs.Ini"); }

std::vector<WriteModule> ReadWriteModules(const std::string& listFile) {
    krv::Profile file(listFile);
    std::vector<std::pair<long, WriteModule>> numbered;
    for (const auto& [key, value] : file.sectionValues("Modules")) {
        char* end = nullptr;
        const long n = std::strtol(key.c_str(), &end, 10);
        if (key.empty() || *end) continue;  // keys are "0", "1", ...
        const size_t comma = value.find(',');
        WriteModule m;
        m.path = value.substr(0, comma);
        if (comma != std::string::npos) {
            const size_t next = value.find(',', comma + 1);
            m.description = value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        if (!m.path.empty()) numbered.emplace_back(n, std::move(m));
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WriteModule> out;
    for (auto& e : numbered) out.push_back(std::move(e.second));
    return out;
}

std::string OutputFolder() { return krv::Settings::Instance().readString(kToolKey, kOutputFolderValue); }

}  // namespace adv
