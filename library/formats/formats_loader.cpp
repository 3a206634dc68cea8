/*
 * Reads a crystal structure by choosing the reader for its file kind and passing it the lines.
 * Results and error states are reset first, so a call that fails early does not leave the data of
 * a previous structure behind. The lines come from the caller's File_Lines when it holds some,
 * otherwise from the file. Errors and warnings are reported through the shared format states,
 * which the caller checks afterwards.
 */
#include "formats/formats_loader.h"

#include "formats/formats_cif.h"
#include "formats/formats_kinds.h"
#include "formats/formats_qkf.h"
#include "formats/formats_shelx.h"
#include "formats/formats_zid.h"
#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"

namespace quarnel {

void Load_Crystal_Structure(std::string_view file_name, Cell_Type& cell, SpaceGroup_Record& group,
                            Atom_List_Record& atoms, std::optional<std::string_view> mode,
                            std::optional<int> phase, Job_Description* job, File_Lines* file_lines,
                            std::optional<std::string_view> frame) {
    if (job) Reset_Job_Description(*job);
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    Clear_Format_Error();
    Format_Warning_State.Clear();
    // Without a mode the file is a QKF file; a mode no kind has is refused before anything is
    // read, as reading the file as another kind would give a wrong structure without a word.
    const Structure_File_Kind* kind =
        mode ? Structure_Kind_By_Mode(*mode) : Structure_Kind_By_Mode("QKF");
    if (kind == nullptr) {
        // Here mode holds a value, because the default "QKF" has a row in the table; that is what
        // allows it to be dereferenced.
        Set_Format_Error(" => " + std::string(Trimmed(file_name)) + ": the mode \"" +
                         std::string(Trimmed_Both(*mode)) + "\" names no kind of structure file");
        return;
    }

    Array<std::string, 1> work;
    if (file_lines && file_lines->Number_Of_Lines > 0 && file_lines->Lines.size() > 0) {
        // The smaller of the stated count and the array size is used, so a count that is too large
        // does not read past the lines.
        work = formats_detail::Copy_Lines(
            file_lines->Lines, std::min(file_lines->Number_Of_Lines, file_lines->Lines.size()),
            Reader_Line_Width);
    } else {
        File_Lines read;
        Load_File_Lines(file_name, read);
        if (Format_Error) return;
        work = formats_detail::Copy_Lines(read.Lines, read.Number_Of_Lines, Reader_Line_Width);
        // The lines go back to the caller, so a further call with the same File_Lines, for example
        // for another phase, works from them without opening the file.
        if (file_lines) {
            file_lines->Number_Of_Lines = work.size();
            file_lines->Lines = work;
        }
    }
    const int n = work.size();

    // The guard has to exist before the name is changed, as it puts back the earlier Reading_File
    // when the function ends.
    const Scoped_Restore reading(formats_detail::Reading_File);
    formats_detail::Reading_File = Trimmed(file_name);
    // SHELX takes no phase, and job goes to the QKF reader alone; for the other kinds it stays as
    // the reset above left it.
    switch (kind->Kind) {
        case Structure_Kind::CIF:
            Get_CIF_Structure(work, n, cell, group, atoms, frame, phase);
            break;
        case Structure_Kind::Control_File_Phase:
            Get_ZID_Structure(work, n, cell, group, atoms, frame, phase);
            break;
        case Structure_Kind::SHELX:
            Get_SHELX_Structure(work, n, cell, group, atoms, frame);
            break;
        case Structure_Kind::QKF:
            Get_QKF_Structure(work, n, cell, group, atoms, frame, phase, job);
            break;
    }
    // The new text is put together from the old one before Set replaces it, which adds the file
    // name in front of the reader's warning.
    if (Format_Warning)
        Format_Warning_State.Set(" => " + std::string(Trimmed(file_name)) + ", " +
                                 Format_Warning_Text);
}

}  // namespace quarnel
