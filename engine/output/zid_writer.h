#pragma once
// The control-file writer: the job in memory written as a control file that the reader takes
// back as the same job, with the refined values and the current refinement codes.
//
// Run_Controls.Zid 1 replaces the control file the run read (job code + ".zid", or the file
// open on unit 1), any other value writes job code + ".new" beside it. The text is built whole
// and put on disk through a temporary file beside the target, which then takes the target's
// name: a failure part-way (a full disk, a directory that cannot be written) leaves every old
// file as it was. A file about to be replaced is kept first as <target>.bak (the control file
// code + ".zid" as code + ".bak"), and the listing says so; the backups before it move to
// <backup>1 (the previous one) up to <backup>5 (the oldest kept). A target that is a symbolic
// link has the file it points to rewritten, and the rewritten file keeps its permissions.
//
// Failures go to the reader's error channel: quarnel::FindFMT_Error_Code 100 and the lines of
// quarnel::FindFMT_Messages ("Error opening file: <name>" first). The target is closed when
// the writer returns.

#include <string>

namespace engine {

void Write_ZID_File();

// Puts `text` on disk as `target` the way Write_ZID_File puts its own (the backups, the
// temporary file, the error state); for a caller that writes a control file under a name of its
// own choosing, whatever the job's Zid. False when it could not.
bool Write_ZID_Text(const std::string& text, const std::string& target);

// What the listing says of the refined control file that waits for the end of its run (the
// previous file kept as the backup, the older backups moved): written once the run's other
// outputs are complete, so that it names only the backups the end of the run will make. When
// an output was lost, the listing says instead that the control file is left as it was. The
// run calls it before it closes its listing; it does nothing when no control file waits.
void List_Waiting_Control_File();

// The name Write_ZID_File writes to under the present Zid and job code.
std::string ZID_Target_File();

// The whole text Write_ZID_File would put on disk, built from the job and with the writer's
// side effects on it (signed Nba, Ratio and muR, MAGDOM lines, degrees, ...).
std::string Build_ZID_Text();

}  // namespace engine
