#pragma once
// The Options menu's Playing and excluded-region admin, and the Tools menu's spectral-line
// switches.

namespace tervisk {

// False for any other command.
bool Options_Command(int command);

}  // namespace tervisk
