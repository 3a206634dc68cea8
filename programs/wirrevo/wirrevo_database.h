// wirrevo: the database of physically irreducible representations of the space groups
// (PIR_data.txt, outside data kept in the installation directory), read once per run into
// compact stores, the selection of the entries of a space group and a propagation vector, the
// matrices of any operator of the group, and the FULL_GROUP_IR block that irrevo reads.
//
// The file is outside input: every count, entry number and dimension is checked against the
// stores before it is used, and a bad file or a failed check is reported through
// PIR_Error_State to the caller, which decides what to tell the user.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace wirrevo {

constexpr int PIR_Max_Entries = 10294;
constexpr int PIR_Max_Operators = 48;
constexpr int PIR_Max_Dimension = 48;
constexpr std::size_t PIR_Operator_Store_Size = 2000000;
constexpr std::size_t PIR_K_Store_Size = 350000;
constexpr std::size_t PIR_Matrix_Store_Size = 9000000;

// Set by the routines of the module that fail; cleared at the start of each of them.
inline quarnel::Error_State PIR_Error_State;

struct PIR_Database_Record {
    quarnel::Array<int, 1> group_number = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<std::string, 1> group_symbol = quarnel::Array<std::string, 1>(PIR_Max_Entries);
    quarnel::Array<std::string, 1> label = quarnel::Array<std::string, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> dimension = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> representation_type = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> star_size = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> k_count = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> operator_count = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<bool, 1> k_fixed = quarnel::Array<bool, 1>(PIR_Max_Entries);
    quarnel::Array<int, 1> k_position = quarnel::Array<int, 1>(PIR_Max_Entries);
    quarnel::Array<int, 2> operator_position =
        quarnel::Array<int, 2>(PIR_Max_Operators, PIR_Max_Entries);
    quarnel::Array<int, 3> translation =
        quarnel::Array<int, 3>(4, PIR_Max_Operators, PIR_Max_Entries);
    quarnel::Array<int, 2> matrix_position =
        quarnel::Array<int, 2>(PIR_Max_Operators, PIR_Max_Entries);
    std::vector<std::int8_t> operator_store;
    std::vector<std::int8_t> k_store;
    std::vector<std::uint8_t> matrix_store;
    // First and last entry number of each space group, from the entries read.
    std::array<std::array<int, 2>, 231> entry_ranges{};
};

inline PIR_Database_Record PIR_Database;

// The 17 values that matrix elements take.
extern const std::array<double, 17> PIR_Constants;
// The 230 symbols in the notation of the database (P2_1/c, P6_3/mmc, ...).
extern const std::array<std::string_view, 230> PIR_Space_Group_Symbols;

// Loads directory + "PIR_data.txt" (the working directory when absent). False with the error
// state set when the file cannot be opened or an entry breaks the layout or the capacities;
// the entries read before a header that cannot be read (the end of the file) stay loaded.
bool Read_PIR_Database(std::optional<std::string_view> directory = std::nullopt);

// Mode 1: x = PIR_Constants(index); any other mode: index of the first constant within 0.0001
// of x. False with the error state set for an index outside 1 to 17 or a value none of them.
bool pir_data_constant(int mode, int& index, double& x);

// The number (1 to 230) a user's text names as number or symbol, 0 for none.
int Find_PIR_Space_Group(std::string_view text);

// The k vector of arm `arm` of an entry for the parameter values.
std::array<double, 3> Evaluate_PIR_K_Vector(int entry, int arm, double alpha, double beta,
                                            double gamma);

// The entries of group n whose first k vector, evaluated at k, is k and whose star has S arms.
std::vector<int> Select_PIR_Entries(int n, const std::array<float, 3>& k, int star_size);

using Operator_Matrix = std::array<std::array<int, 4>, 4>;  // [row][column], 0-based
using Real_Matrix = std::vector<double>;                    // n x n, row by row

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Operator_Matrix& M);
bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, int nr, Real_Matrix& P);
bool pir_data_get_irmatrix_translation(int irnumber, const std::array<double, 3>& parameters,
                                       const std::array<int, 4>& tvector, int nr, Real_Matrix& T);
bool pir_data_get_irmatrix(int irnumber, const std::array<double, 3>& parameters,
                           const Operator_Matrix& M, int nr, Real_Matrix& D);

// Writes the FULL_GROUP_IR block of the group and k to the open unit. ok is false, and nothing
// is written, when the database cannot be loaded, the text names no group, no entry is
// selected or a check of the matrices fails (the error state then says which).
void Write_Full_Group_IR(int unit, std::optional<std::string_view> directory,
                         std::string_view group_text, const std::array<float, 3>& k, bool& loaded,
                         bool& ok);

}  // namespace wirrevo
