#include "adventry.h"

#include "advlists.h"
#include "plan/planfile.h"
#include "sharedmemory.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "tfrmadvmain.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace adv {

namespace {

// One allocation granule of the system the block was designed for.
constexpr size_t kMakerMemorySize = 65536;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Puts the kept plan back into the plan store and deletes the file, however
// the command ends once the plan was kept.
class KeptPlan {
public:
    explicit KeptPlan(std::string path) : path_(std::move(path)) {}
    ~KeptPlan() {
        if (!kept_) return;
        const int r = ReadPlanFile(path_.c_str());
        restored_ = r == kPlanFileRead;
        if (!restored_) ShowError(q(Txt(SharedText::CantOpen) + std::string(" ") + path_));
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        if (result_) result_->restored = restored_;
    }
    bool keep() { return kept_ = WritePlanFile(path_.c_str()) == 0; }
    void report(EntryResult* result) { result_ = result; }

private:
    std::string path_;
    bool kept_ = false;
    bool restored_ = false;
    EntryResult* result_ = nullptr;
};

}  // namespace

EntryResult RunAdventureMaker(QWidget* parent, const std::function<void(TfrmAdvMain&)>& whileOpen) {
    EntryResult result;
    // The guard comes first: a maker refused because another one runs must
    // neither replace that one's kept plan nor load a plan under it.
    krv::SharedMemory block;
    if (!block.Create(kMakerMemoryName, kMakerMemorySize)) {
        const int code = block.lastError();
        ShowErrorFmt("Cannot create file mapping. CreateFileMapping error: %d\r(%s)", code,
                     std::string(std::strerror(code)));
        result.outcome = EntryOutcome::AlreadyRunning;
        return result;
    }
    {
        KeptPlan kept(ProgramEntry(AdventureProgramFolder(), kKeptPlanName));
        kept.report(&result);
        if (!kept.keep()) {
            // Without a copy the plan could not be brought back afterwards.
            ShowError(LoadStr(StrId::CantWriteSettingsTemp));
            result.outcome = EntryOutcome::NotKept;
            return result;
        }

        FileDialogOptions dlg;
        dlg.owner = parent;
        dlg.title = "Open Flight Plan for Adventure Creation";
        dlg.defaultExt = "PLN";
        dlg.filter = "KRV Flight Plans (*.PLN)|*.PLN";
        dlg.mustExist = true;
        dlg.folder = q(settings::ReadString("PlanPath"));
        if (!ChooseOpenFile(dlg)) {
            result.outcome = EntryOutcome::Cancelled;
            return result;
        }
        const std::string plan = dlg.fileName.toStdString();
        if (ReadPlanFile(plan.c_str()) != kPlanFileRead) {
            ShowError(q("Can't open " + plan + "\r" + "Invalid format"));
            result.outcome = EntryOutcome::InvalidPlan;
            return result;
        }

        {
            TfrmAdvMain window(plan, parent);
            if (whileOpen) {
                QPointer<TfrmAdvMain> guard(&window);
                QTimer::singleShot(0, &window, [guard, &whileOpen] {
                    if (!guard) return;
                    if (guard->isVisible() && !guard->Failed()) whileOpen(*guard);
                    if (guard && guard->isVisible()) guard->reject();
                });
            }
            window.exec();
        }
        result.outcome = EntryOutcome::Shown;
    }
    block.Close();
    return result;
}

}  // namespace adv
