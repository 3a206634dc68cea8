#pragma once
// The control-file reader: reads the `.zid` file of one job, open on unit 1 at its first line,
// section by section into the engine's data model.
//
// Every reader reports a failure through FindFMT_Error_Code (not 0) and FindFMT_Messages (the
// lines to show, with the line number) and returns at once; its caller returns in turn. The run
// sequence shows the lines and stops the run. A failing resolution file is reported through
// Engine_Error and Engine_Error_Text instead.

#include <optional>
#include <string_view>

namespace engine {

// Reads the whole control file. A Plot_Request of 1 (the windowed run) makes pattern 1 the
// live-plot pattern when no pattern asks for it (Ls2 = 4).
void Read_ZID_File(std::optional<int> Plot_Request = std::nullopt);

// The optional VARY and FIX lines of pattern t (1 to NPATT) after its instrument record.
void Read_Vary_Fix_Lines(int t);

// The single-crystal and Laue block of pattern t, in place of its instrument record.
void Read_SXtal_Laue_Block(int t);

// The line of the control file that holds the number of refined parameters (0 before it is
// read), for the checks of the run set-up against the codes.
inline int Refined_Count_Line = 0;

// Everything from the number of refined parameters to the records after the phases.
void Read_Global_Params_And_Phases();

// The head of phase n (1 to Nph): name, COMMANDS block, flag and per-pattern records,
// bond-valence records, space-group line and symmetry block. Nat receives the phase's number of
// atoms as soon as its flag records are read.
void Read_Phase_Head(int n, int& Nat);

// The symmetry block of phase n after its space-group line, with the symbol as cleaned there and
// at most Max_Matrices magnetic or displacement matrices per operator.
void Read_Phase_Symmetry(int n, std::string_view Symbol, int Max_Matrices);

}  // namespace engine
