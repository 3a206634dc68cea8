// The records after the phases: limits of selected parameters, the
// global-optimisation records (Monte Carlo search, simulated annealing), the
// single-crystal calculation record and the global linear restraints.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid {

namespace {

int max_param() {
    return Dimensions.MaxPARAM;
}

// Returns false in every case, so a caller can set the error and leave in one statement.
bool refuse_parameter_count(std::string_view what, int count) {
    Set_Error("  " + std::string(what) + ":" + I_Field(count, 6),
              "  Maximum number of refinable parameters (MaxPARAM):" + I_Field(max_param(), 6),
              " Too many parameters: raise MaxPARAM in the dimension file ");
    return false;
}

// Two kinds of index are in use: limits, names and NUMPAR go by parameter number p, while ILI,
// DVX, JPOUT and VX go by the record's place m. ILI(m) = p links the two.
bool read_limits() {
    auto& rc = Run_Controls;
    auto& pa = Parameter_Arrays;
    if (rc.Nre > max_param()) return refuse_parameter_count("Number of limited parameters", rc.Nre);
    // Flags and limits are cleared before the records are read, so a parameter in this range that
    // has no limit record ends with NUMPAR 0 and zero limits. The count is tested first because
    // the loop uses it as an index.
    if (rc.Num_Refined_Params > 0) {
        if (rc.Num_Refined_Params > max_param())
            return refuse_parameter_count("Number of refined parameters", rc.Num_Refined_Params);
        for (int p = 1; p <= rc.Num_Refined_Params; ++p) {
            pa.NUMPAR(p) = 0;
            pa.VLIM1(p) = pa.VLIM2(p) = 0.0f;
        }
    }
    for (int m = 1; m <= rc.Nre; ++m) {
        std::int32_t p = 0, bound = 0;
        float low = 0, high = 0, step = 0;
        std::string name;
        if (!Read_Record("ifffi8", p, low, high, step, bound, name)) return false;
        // The number comes straight from the record and is the index of the stores below, so it
        // must be tested before them.
        if (p < 1 || p > max_param()) {
            Set_Error("  Parameter number of limit record" + I_Field(m, 4) + ":" + I_Field(p, 6),
                      "  Parameter numbers run from 1 to MaxPARAM:" + I_Field(max_param(), 6),
                      Line_Number_Line(quarnel::FindFMT_Line_Number));
            return false;
        }
        // If two records name the same parameter, both keep their own ILI entry, but the limits
        // and name of the later one replace those of the earlier.
        pa.ILI(m) = p;
        pa.VLIM1(p) = low;
        pa.VLIM2(p) = high;
        pa.DVX(m) = std::abs(step);
        pa.JPOUT(m) = bound;
        pa.NAMPAR(p) = quarnel::Fixed_Text(name, 8);
        pa.NUMPAR(p) = 1;
        // The sign of the step is a flag of its own: -0.02 stores DVX = 0.02 and VX = 1, while a
        // step of zero or more leaves VX as it was.
        if (step < 0.0f) pa.VX(m) = 1.0f;
    }
    return true;
}

// Takes the highest parameter number, not the number of records: limits on parameters 2, 7 and 5
// give 7, and no limit records give 0. ILI must have been filled by read_limits before.
void take_highest_limited_parameter() {
    auto& rc = Run_Controls;
    int highest = 0;
    for (int m = 1; m <= rc.Nre; ++m) highest = std::max(highest, Parameter_Arrays.ILI(m));
    rc.Num_Refined_Params = highest;
}

// Reads three fixed records, then a coefficient record that is there only in some jobs, then the
// profile intensity file if pattern 1 asks for one. Values go directly into Run_Controls, so a
// failure leaves those already read in place.
bool read_annealing_records() {
    auto& rc = Run_Controls;
    std::int32_t seed = 0, more = 0;
    if (!Read_Record("fffiiii", rc.T_ini, rc.Anneal, rc.Accept, rc.NumTemps, rc.NumThCyc,
                     rc.InitConf, seed))
        return false;
    rc.Annealing_Seeds =
        quarnel::Vec<std::int32_t, 8>{{seed, seed, seed, seed, seed, seed, seed, seed}};
    // The sign has to be taken before the next line removes it: -0.2 gives Accept_Negative true
    // and Accept 0.2.
    rc.Accept_Negative = rc.Accept < 0.0f;
    rc.Accept = std::abs(rc.Accept);
    if (!Read_Record("iiiii", rc.NCyclM, rc.Nsolu, rc.Num_Ref, rc.Nscalef, rc.NAlgor)) return false;
    // Five integers are read but only the first two are used; the other three all land in one
    // scratch variable, and Take_Fields is told 2.
    if (!Read_Record("iiiii", rc.ISwap, rc.Var_Real_Imag, more, more, more)) return false;
    Take_Fields(2);
    if (rc.Var_Real_Imag != 0 && Phase_Flags.Isy(1) == -2) {
        std::array<std::int32_t, 12> c{};
        if (!Read_Record("iiiiiiiiiiii", c)) return false;
        // The clamp keeps n within the twelve values of c: 15 gives 12. A negative count gives 0,
        // though its record has still been read.
        const int n = std::clamp(rc.Var_Real_Imag, 0, 12);
        Take_Fields(n);
        for (int k = 1; k <= n; ++k) rc.Real_Imag_Switch_Coeffs(k) = c[k - 1];
    }
    const int ipr = Pattern_Block.Ipr(1);
    if (ipr == -1 || ipr == -2) {
        // Read_Spr_File returns nothing, so its failure is looked for in the error code.
        Read_Spr_File(Pattern_Block.Spr_File_Name(1));
        if (quarnel::FindFMT_Error_Code != 0) return false;
    }
    return true;
}

bool read_single_crystal_record() {
    auto& pf = Phase_Flags;
    auto& rc = Run_Controls;
    std::int32_t ub = 0;
    if (!Read_Record("fiiffi", pf.SX_Lambda(1), pf.itypd(1), pf.ipow(1), rc.Polarp, rc.Polarm, ub))
        return false;
    // The last integer of the record tells whether the three rows of the matrix follow; with 0 no
    // further line is read.
    if (ub == 0) return true;
    for (int i = 1; i <= 3; ++i)
        if (!Read_Record("fff", pf.UB_Matrix(1, i, 1), pf.UB_Matrix(1, i, 2),
                         pf.UB_Matrix(1, i, 3)))
            return false;
    // Set only after all three rows were read, since a failure at a later row leaves the earlier
    // ones already stored.
    pf.UB_Given(1) = true;
    return true;
}

// A restraint record that cannot be read is reported for the whole set of
// restraints.
bool linear_restraints_failure() {
    Set_Error(" Error reading the" + I_Field(Run_Controls.NLI, 3) + " linear restraints# ");
    return false;
}

bool read_linear_restraints() {
    auto& rc = Run_Controls;
    if (rc.NLI > N_LINC) {
        Set_Error("     Number of linear restraints:" + I_Field(rc.NLI, 4),
                  " Maximum number of linear restraints:" + I_Field(N_LINC, 4),
                  " Too many linear restraints ");
        return false;
    }
    for (int i = 1; i <= rc.NLI; ++i) {
        Linear_Restraint& r = rc.Linear_Restraints(i);
        std::string id;
        std::int32_t n = 0;
        if (!Read_Record("8iff", id, n, r.Value, r.Sigma)) return linear_restraints_failure();
        // Ten is the size of the arrays below, and n is the bound of the loop over them. Zero
        // terms are accepted, and the record of terms is still read.
        if (n > 10 || n < 0) {
            Set_Error("  Linear restraint#" + I_Field(i, 3) + " has" + I_Field(n, 4) + " terms",
                      "  Maximum number of terms of a linear restraint:  10",
                      Line_Number_Line(quarnel::FindFMT_Line_Number));
            return false;
        }
        r.Identifier = quarnel::Fixed_Text(id, 8);
        r.N_Terms = n;
        std::array<float, 10> coeff{};
        std::array<std::int32_t, 10> param{};
        if (!Read_Record("fifififififififififi", coeff[0], param[0], coeff[1], param[1], coeff[2],
                         param[2], coeff[3], param[3], coeff[4], param[4], coeff[5], param[5],
                         coeff[6], param[6], coeff[7], param[7], coeff[8], param[8], coeff[9],
                         param[9]))
            return linear_restraints_failure();
        // Each term is a coefficient and a parameter number, so three terms use the first six of
        // the twenty fields.
        Take_Fields(2 * n);
        for (int k = 1; k <= n; ++k) {
            // A term names a refined parameter: a number beyond the parameter tables names none.
            if (param[k - 1] < 1 || param[k - 1] > max_param()) {
                Set_Error("  Linear restraint#" + I_Field(i, 3) + ": term" + I_Field(k, 3) +
                              " names parameter " + std::to_string(param[k - 1]),
                          "  Parameter numbers run from 1 to MaxPARAM:" + I_Field(max_param(), 6),
                          Line_Number_Line(quarnel::FindFMT_Line_Number));
                // The refused line is recorded here as well as named in the message.
                Refused_Line = quarnel::FindFMT_Line_Number;
                return false;
            }
            // Only the first n entries are written; N_Terms tells how many of them count.
            r.Coeff(k) = coeff[k - 1];
            r.Param(k) = param[k - 1];
        }
    }
    return true;
}

// The Monte Carlo record; a fifth integer, when present, seeds the random generator as the
// annealing record's Seed_Random does (absent or 0: the clock), so that a search can be repeated.
bool read_search_record() {
    // The same record is read twice: first its four required integers, then the whole line again
    // as a list of five to get at the optional seed.
    auto& rc = Run_Controls;
    if (!Read_Record("iiii", rc.NCyclM, rc.Nsolu, rc.Num_Ref, rc.Nscalef)) return false;
    std::int32_t n[4] = {}, seed = 0;
    if (Refused_List_Words(Record_Line, "iiiii", Record_Line)) return false;
    // The four values in n only fill the places before the seed. "10 5 200 1 77" gives seed 77,
    // and a line that cannot be read as five integers gives 0 without failing the record.
    if (quarnel::runtime::Read_List(Record_Line, n[0], n[1], n[2], n[3], seed) !=
        quarnel::runtime::IO_OK)
        seed = 0;
    // The fifth integer, the seed, is the record's too.
    Keep_Untaken_Values(1);
    rc.Annealing_Seeds =
        quarnel::Vec<std::int32_t, 8>{{seed, seed, seed, seed, seed, seed, seed, seed}};
    return true;
}

}  // namespace

// Limits come first because the two searches derive their parameter count from them, and the
// linear restraints come last in every mode. Cry values of -2 and -3 are turned positive for the
// choice; other negative values, such as -1, read no record of their own.
bool Read_Records_After_Phases() {
    auto& rc = Run_Controls;
    if (rc.Nre != 0 && !read_limits()) return false;
    // A grid search (Cry = -2) reads the records of the Monte Carlo search.
    switch (rc.Cry == -2 || rc.Cry == -3 ? -rc.Cry : rc.Cry) {
        case 2:
            take_highest_limited_parameter();
            if (!read_search_record()) return false;
            break;
        case 3:
            take_highest_limited_parameter();
            if (!read_annealing_records()) return false;
            break;
        case 4:
            if (!read_single_crystal_record()) return false;
            break;
        default:
            break;
    }
    // Without restraints the reading is complete and succeeds; a negative NLI counts as none.
    return rc.NLI <= 0 || read_linear_restraints();
}

}  // namespace engine::zid
