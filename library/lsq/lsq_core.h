// Levenberg-Marquardt least squares: the records every driver shares, the model-routine
// interfaces, the module data the drivers leave for the reports, and the module's error state.
//
// All reals are single precision. The two 3000 x 3000 stores (`Curv_Matrix`, `Correl_Matrix`,
// 36 MB each) stay empty until a fit or a report first needs them (`Ensure_LM_Stores`), so a
// program that never fits pays nothing for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

constexpr int LM_Max_Params = 3000;
constexpr int LM_Name_Length = 40;
constexpr float LM_Big_Chi2 = 1.0e35f;  // chi-square returned by a fit that did not start

struct LM_Conditions {
    bool constr = false;
    bool reached = false;
    int corrmax = 50;
    int nfev = 0;
    int njev = 0;
    int ncyc = 0;
    int nfree = 0;
    int weight = 0;
    int nprint = 0;
    float tol = 0.0f;
    float percent = 0.0f;
};

struct LM_State_Vector {
    int npar = 0;
    bool compressed = false;
    Array<float, 1> multiplier = Array<float, 1>(LM_Max_Params);
    Array<float, 1> value = Array<float, 1>(LM_Max_Params);
    Array<float, 1> sigma = Array<float, 1>(LM_Max_Params);
    Array<float, 1> derivative = Array<float, 1>(LM_Max_Params);
    Array<std::int16_t, 1> code = Array<std::int16_t, 1>(LM_Max_Params);
    Array<std::string, 1> name = Array<std::string, 1>(LM_Max_Params);  // 40 characters each
};

// The caller's model with analytic derivatives: iflag 1 residuals into fvec, 2 the Jacobian
// fjac(i, j) = d fvec(i) / d x(j), 0 a print request; a negative iflag stops the fit.
using LM_Model_Der = std::function<void(int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
                                        Array<float, 2>& fjac, int& iflag)>;
// The caller's model without derivatives: iflag 1 or 2 residuals into fvec, 0 a print request.
using LM_Model_Fwd =
    std::function<void(int m, int n, Array<float, 1>& x, Array<float, 1>& fvec, int& iflag)>;

// Module data, kept until the next fit overwrites it.
inline Array<float, 2> Curv_Matrix;
inline Array<float, 2> Correl_Matrix;
inline Array<std::string, 1> Free_Param_Names(LM_Max_Params);
inline Array<float, 1> LM_Param_Values(LM_Max_Params);
inline Array<float, 1> LM_Param_Shifts(LM_Max_Params);
inline std::string LM_Diag_Format = "(100g10.3)";  // the matrix dumps of LM_Fwd_Diff
inline int LM_Free_Count = 0;
inline int LM_Obs_Count = 0;

inline Error_State LSQ_Error_State;
inline bool& LSQ_Error = LSQ_Error_State.Flag;
inline std::string& LSQ_Error_Text = LSQ_Error_State.Text;

// Allocates the two matrix stores (zeroed) when they do not exist yet.
void Ensure_LM_Stores();

namespace lsq_detail {

// The reduced chi-square of a residual norm: norm^2 / max(1, m - n) below 1.0e5, else the
// norm itself.
float Reduced_Chi2(float norm, int m, int n);

// The improper-input message of the drivers, or empty when n, m and tol are acceptable.
std::string Improper_Input_Message(int n, int m, float tol);

// Why the state vector cannot be mapped onto n free parameters, or empty when it can.
std::string State_Vector_Fault(const LM_State_Vector& vs, int n);

// Free-parameter vector of a state vector (and their names into Free_Param_Names).
Array<float, 1> Select_Free_Params(const LM_State_Vector& vs, int n);

// Values and deviations of the n free parameters written back into the state vector; in
// compressed mode relative to the starting values value0 and x0.
void Write_Back_Free_Params(LM_State_Vector& vs, const Array<float, 1>& x,
                            const Array<float, 1>& x0, const Array<float, 1>& value0,
                            const Array<float, 1>& sd);

// Curv_Matrix := P R^T R P^T from the factored Jacobian and its pivots, then Correl_Matrix :=
// the curvature normalised by d(k) (its positive diagonal, 1 otherwise) with `diagonal` on its
// diagonal. Returns d.
Array<float, 1> Form_Curvature(const Array<float, 2>& fjac, const Array<int, 1>& ipvt, int n,
                               float diagonal);

// Inverts Correl_Matrix(1..n, 1..n) in place; true when the inversion reports it singular.
bool Invert_Correl_Block(int n);

// Correl_Matrix(1..n, 1..n) := D^1/2 (J^T J)^-1 D^1/2 (D = diag(d)) from the triangular factor
// in fjac, as R^-1 R^-T: this squares the condition of R where the inverse of the curvature
// matrix squares that of R^T R, so strongly correlated parameters keep their digits in single
// precision. False (nothing changed) when R has a zero on its diagonal.
bool Correl_From_Factor(const Array<float, 2>& fjac, const Array<int, 1>& ipvt, int n,
                        const Array<float, 1>& d);

// The outcome line of a driver by the info of the minimiser; `blanks34` is the number of
// blanks in front of "Convergence reached" in the messages of info 3 and 4. Sets `reached`.
// Returns false (infout untouched) for info codes without a message.
bool Outcome_Message(int info, float chi0, float tol, int maxfev, int blanks34, bool& reached,
                     std::string& infout);

// True when every element of the first count values is finite.
bool All_Finite(const float* v, int count);

}  // namespace lsq_detail

}  // namespace quarnel
