#pragma once
// The record groups of the updated control file, in file order. Each appends its lines to the
// text being built; the frame (Write_ZID_File) calls them and puts the text on disk.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - the running lists of SASH blocks and of orbital or multipole models (writer):
//   `zid_out::Writer_State::sash_count`, `model_count` over `Atom_Arrays.SASH_*`,
//   `Density_Model_*`

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/zid_text.h"

namespace engine::zid_out {

// What the record groups of one writing share.
struct Writer_State {
    // The file has no NPATT line: one pattern, its flags and ranges in the job records.
    bool one_pattern = false;
    // Running counts over the phases: SASH form-factor blocks and orbital or multipole models
    // used so far.
    int sash_count = 0;
    int model_count = 0;
};

// Signed Nba, Ratio and muR, the Opt and Aut fields and the Rpa field as the file holds them.
void Prepare_Job_Values();
int Written_Opt();
int Written_Aut();
int Written_Rpa();

// Job flags, weighting, data and resolution files, output flags.
void Write_Job_Records(Zid_Text& out, const Writer_State& state);
// The instrument record of every pattern.
void Write_Instrument_Records(Zid_Text& out);
// Cycle, range, background points, excluded regions, scattering factors, refined parameters.
void Write_Cycle_And_Background_Records(Zid_Text& out, const Writer_State& state);
// Zero shift, microabsorption, background profiles and coefficients of every powder pattern.
void Write_Pattern_Global_Records(Zid_Text& out);

// The block of phase n.
void Write_Phase_Header(Zid_Text& out, const Writer_State& state, int n);
void Write_Symmetry_Records(Zid_Text& out, int n);
void Write_Atom_Records(Zid_Text& out, Writer_State& state, int n);
void Write_Magnetic_Atom_Records(Zid_Text& out, Writer_State& state, int n);
// The next SASH block of the job's running list.
void Write_SASH_Block(Zid_Text& out, Writer_State& state);
void Write_Phase_Pattern_Records(Zid_Text& out, int n);
void Write_Phase_Closing_Records(Zid_Text& out, int n);

// After the phases.
void Write_Limit_And_Search_Records(Zid_Text& out);
void Write_Final_Records(Zid_Text& out);

// The text with the user's comment lines of the control file read (`read`, its lines) put back
// where they stood: the comment lines of `read` that are not lines of the writer's own.
std::string With_User_Comments(const std::string& text, const std::vector<std::string>& read);

// The cell a, b, c, alpha, beta, gamma of phase n in pattern p: the figures it was read with
// while its reciprocal metric (slots 6 to 11) is still theirs, else the cell of the metric.
std::array<float, 6> Written_Cell(int n, int p);

// The standard deviation of a value with the given refinement code (its parameter number times
// 10 plus its multiplier) from the matrix of the last cycle: 0 where the code refines nothing
// or the run has none.
float Code_Deviation(float code);
// The standard deviation of a cell figure (a, b, c, alpha, beta or gamma) whose metric term has
// the given code, as the cycles gave it from the metric's covariance: 0 where there is none.
float Cell_Deviation(float code);
// The value with the standard deviation of its code, as a record writes it.
Refined_Value Refined(float value, float code);
std::vector<Refined_Value> Refined(const std::vector<float>& values,
                                   const std::vector<float>& codes);

// The Nvk the phase record carries: minus half the vectors when it was given negative.
int Written_Nvk(int n);

}  // namespace engine::zid_out
