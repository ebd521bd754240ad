/*
 * Fills the window's hook slots with lambdas that forward to the module list dialogs, the weather
 * set-up and the compile step, passing the window as parent.
 */
#include "advmodulehooks.h"

#include "advcompile.h"
#include "advmodulelists.h"
#include "advweather.h"
#include "tfrmadvmain.h"

namespace adv {

void InstallModuleHooks(AdventureHooks& hooks) {
    hooks.chooseModule = [](TfrmAdvMain& window, const std::vector<WriteModule>& modules) {
        return ChooseModuleDialog(&window, "Choose adventure format", modules);
    };
    hooks.weatherSetup = [](TfrmAdvMain& window, WeatherPhase phase) { RunWeatherSetup(window, phase); };
    // Each list command maps to install or edit for one ModuleKind; any other value does nothing.
    hooks.moduleList = [](TfrmAdvMain& window, ModuleListCommand command) {
        switch (command) {
            case ModuleListCommand::InstallWriteModule: InstallModule(&window, ModuleKind::Write); break;
            case ModuleListCommand::EditWriteModules: EditModules(&window, ModuleKind::Write); break;
            case ModuleListCommand::InstallWeatherModule: InstallModule(&window, ModuleKind::Weather); break;
            case ModuleListCommand::EditWeatherModules: EditModules(&window, ModuleKind::Weather); break;
        }
    };
    hooks.compileStep = &ProgramCompileStep();
}

}  // namespace adv
