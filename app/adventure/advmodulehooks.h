// Plugs the module lists, the module choice, the weather set-up and the
// compile step into the adventure maker window's hooks.
#pragma once

namespace adv {
struct AdventureHooks;
void InstallModuleHooks(AdventureHooks& hooks);
}  // namespace adv
