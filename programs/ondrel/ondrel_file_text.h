#pragma once
// The text a save puts on disk: the control file as the user wrote it, with what the user
// changed in the editor put in.
//
// The engine's writer lays every record out in its own way and writes the values the reader
// settled (the plotted pattern's Ls2, Jtyp, the smallest Shape1, ...). Three texts tell what
// the user changed: the file as read, the writer's text of the job as read, and the writer's
// text of the job now. The two writer's texts are lined up record by record, and so are the
// file and the first of them; where nothing changed the file's own lines stand, in a record
// that changed only the values that changed replace the file's words, a stretch of as many
// records in all three whose words changed (a phase's new name) keeps each record in its place
// with the changed words put in, and a stretch whose records came or went (an atom added, a
// record of another form) takes the writer's lines.
// The file's comment lines and blank lines always stay.

#include <string>
#include <vector>

namespace ondrel {

// The lines the reader takes (the title and every line that is neither blank nor a comment),
// in order, without their line ends.
std::vector<std::string> Record_Lines(const std::string& text);

// The file `read` with the changes from `written_at_read` to `written_now` put in; its line
// ends are those of `read`. Equal writer's texts give `read` itself.
std::string Merge_Job_Text(const std::string& read, const std::string& written_at_read,
                           const std::string& written_now);

}  // namespace ondrel
