#pragma once
// The steps of the control-file reader below its public routines. Each returns false when the
// reading must stop; the failure is then in FindFMT_Error_Code and FindFMT_Messages, or, for a
// resolution file, in Engine_Error.

#include <string>
#include <string_view>

namespace engine::zid {

// Keeps the lines of the control file open on unit 1 in Run_Controls.Control_File_Lines, for
// the writer, which puts the user's comment lines back where they stood.
void Keep_Control_File_Lines();

// Head and pattern records.
bool Read_Title_And_Head();
bool Read_Job_Records();
bool Read_WGHT_Lines();
bool Read_Data_File_Names();
bool Read_Resolution_File_Names();
bool Read_Output_Flags();
void Apply_Cry_And_Sequential_Rules();

// Instrument, range, background and scattering-factor records.
bool Read_Instrument_Records();
bool Read_Cycle_And_Range_Records();
bool Read_Background_Records();
bool Read_Scattering_Factors();

// Phase records.
bool Read_Phase_Flag_Records(int n);
bool Read_Bond_Valence_Records(int n);
bool Read_Space_Group_Line(int n);

// Records after the phases.
bool Read_Records_After_Phases();

// Operator texts that the symmetry module reads without a word of what it passes over: what is
// wrong with one, or an empty text. A coefficient 0 (the parser takes 0x10 for 0 times x and
// the constant 10, as in x,-y+0x10,z) and a text after the third component (x,y,z,1) belong to
// no operator.
std::string Operator_Text_Fault(std::string_view text);
// The same for a moment text u,v,w,phase (MSYM, DSYM, MAGDOM): more than four parts (the parser
// takes the last for the phase and drops those before it), or a phase after the last comma that
// is no number read whole. The phase is set when the text is sound.
std::string Moment_Text_Fault(std::string_view text, float& phase);

// Splits a data-file name at the last "." of its last path component: the name before it and
// the extension from it on, whole (Run_Names_Fault says whether a run holds it); a blank extension
// when that component holds no ".", so that dots in directory names stay in the name.
void Split_Data_File_Name(std::string_view text, std::string& name, std::string& extension);

// Keywords of the VARY and FIX lines of pattern t. A VARY keyword sets the codes of global
// slots first..last to 1.0 where their absolute value is below 0.001; a FIX keyword sets them
// to 0. Nothing happens when the pattern has no such line or the line lacks the keyword.
void Vary_Global_Slots(int t, std::string_view keyword, int first, int last);
void Fix_Global_Slots(int t, std::string_view keyword, int first, int last);
// The integer read in free format from the text after the keyword in the line; false when the
// line lacks the keyword or no integer follows.
bool Keyword_Count(std::string_view line, std::string_view keyword, int& n);

}  // namespace engine::zid
