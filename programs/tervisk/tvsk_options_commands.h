#pragma once
// The Options menu's Playing and excluded-region admin, and the Tools menu's spectral-line
// switches.

namespace tervisk {

// False for any other command.
bool Options_Command(int command);
// The spectral-line commands as the state allows them: all greyed without a profile; else
// Enable or Disabled as the lines are off or on, the line items only while they are on.
void Offer_Spectral_Line_Commands(bool profile_loaded);

}  // namespace tervisk
