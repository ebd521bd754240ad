/*
 * Keeps the window's adventure record in step with the records a running write module sends.
 * Listen creates the message window once, and its callback routes every message into Handle.
 * Handle swaps in a whole incoming record or answers the output format query. ProgramRecord builds
 * one defaulted record on its first call and keeps it for the rest of the program.
 */
#include "advmessages.h"

#include <cstring>

namespace adv {

RecordOwner::~RecordOwner() = default;

void RecordOwner::Listen() {
    if (!window_)
        window_ = std::make_unique<MessageWindow>(ADV_WINDOW_CLASS,
                                                  [this](const WindowMessage& m) { return Handle(m); });
}

int64_t RecordOwner::Handle(const WindowMessage& message) {
    switch (message.msg) {
    case ADV_WM_COPYDATA: {
        // A payload of any other length is refused with 0 before a single byte of record_ changes.
        if (message.data.size() != qsizetype(sizeof(AdventureRecord))) return 0;
        AdventureRecord incoming;
        std::memcpy(&incoming, message.data.constData(), sizeof incoming);
        TerminateTexts(incoming);
        // Where the settings live and which window this is are the window's
        // own; a module cannot redirect them.
        std::memcpy(incoming.SettingsFile, record_.SettingsFile, sizeof incoming.SettingsFile);
        incoming.WindowHandle = record_.WindowHandle;
        record_ = incoming;
        ++replacements_;
        if (onReplaced) onReplaced();
        return 1;
    }
    case ADV_WM_OUTPUT_FORMAT:
        return record_.OutputFormat;
    default:
        return 0;
    }
}

AdventureRecord& ProgramRecord() {
    static AdventureRecord record = [] {
        AdventureRecord r;
        ResetRecord(r);
        return r;
    }();
    return record;
}

}  // namespace adv
