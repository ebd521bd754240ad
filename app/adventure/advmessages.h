// The adventure record as the adventure maker window owns it, and the two
// messages by which a write module talks back to the window while it runs
// (class name "TfrmAdvMain" of the message layer):
// - WM_COPYDATA (0x4A) whose data is a whole record (exactly 1895 bytes):
//   the record is replaced (the window keeps its own SettingsFile and
//   WindowHandle), every text field is cut at its last byte, onReplaced runs
//   (the window refreshes its controls and saves the settings file); answer
//   1. Data of any other size is refused with 0 and the record is untouched.
// - 0x405: answers the record's OutputFormat.
// Other messages answer 0.
#pragma once
#include "advrecord.h"
#include "shell/windowmessages.h"

#include <functional>
#include <memory>

namespace adv {

class RecordOwner {
public:
    explicit RecordOwner(AdventureRecord& record) : record_(record) {}
    ~RecordOwner();
    RecordOwner(const RecordOwner&) = delete;
    RecordOwner& operator=(const RecordOwner&) = delete;

    AdventureRecord& record() { return record_; }

    // Registers the window's class name with the message layer (for the
    // owner's lifetime); until then messages come only through Handle.
    void Listen();
    bool listening() const { return window_ != nullptr; }

    int64_t Handle(const WindowMessage& message);

    // How many records came in through WM_COPYDATA so far.
    int replacements() const { return replacements_; }

    // Runs after a record came in (refresh the controls, save the settings).
    std::function<void()> onReplaced;

private:
    AdventureRecord& record_;
    std::unique_ptr<MessageWindow> window_;
    int replacements_ = 0;
};

// The process's adventure record: it lives as long as the program.
AdventureRecord& ProgramRecord();

}  // namespace adv
