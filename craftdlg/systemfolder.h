// Where the library keeps its files: the program's system folder.
#pragma once
#include <string>

namespace craftdlg {

// The system folder as a host path: the "ProgramPath" setting (a Windows or
// host path, matched without regard to case), or, while that setting is
// empty, the "system" folder beside this library. Empty when neither is
// known.
std::string SystemFolder();

}  // namespace craftdlg
