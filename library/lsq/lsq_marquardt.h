// The classic Marquardt method, run cycle by cycle with a listing of every cycle: one cycle
// builds the weighted normal equations, scales them to correlation form, adds lambda to the
// diagonal and tries steps, raising lambda tenfold until the reduced chi-square does not grow;
// the fits repeat cycles until the chi-square settles and close with the results listing.
//
// `Marquardt_Cycle` and `Marquardt_Fit` work on a plain vector of free-parameter values and
// separate observation arrays; the `_State` forms work on the state vector itself (through the
// working copy `Marquardt_State_Copy`) and a `Marquardt_Data` record. Every cycle clears
// LSQ_Error when it starts; fewer observations than free parameters plus one, or no free
// parameter, fail the cycle with ifail 2 and a message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lsq/lsq_core.h"

namespace quarnel {

struct Marquardt_Data {
    int nobs = 0;
    Array<float, 1> x, y, w, ycalc;
};

// fn(i, xv, yv, a, der): yv := the model at observation i (abscissa xv) for the free values
// a(1..n); when der is given, also der(1..n) := the derivatives of yv by them.
using Marquardt_Model =
    std::function<void(int i, float xv, float& yv, const Array<float, 1>& a, Array<float, 1>* der)>;
// fn(i, xv, yv, vs, want_derivatives): the free values are read from vs; with
// want_derivatives the derivative by every model parameter goes into vs.derivative.
using Marquardt_Model_State =
    std::function<void(int i, float xv, float& yv, LM_State_Vector& vs, bool want_derivatives)>;

inline Array<float, 1> Marquardt_Free_Values(LM_Max_Params);
inline Array<float, 1> Marquardt_Free_Sigmas(LM_Max_Params);
inline std::string Marquardt_Cycle_Line;  // 180 characters
inline LM_State_Vector Marquardt_State_Copy;

void Marquardt_Cycle(const Marquardt_Model& model, const Array<float, 1>& x,
                     const Array<float, 1>& y, Array<float, 1>& w, int nobs, const LM_Conditions& c,
                     Array<float, 1>& a, Array<float, 1>& sa, float& lambda, Array<float, 1>& ycalc,
                     float& chi2, int& ifail, int& ntrials);

void Marquardt_Cycle_State(const Marquardt_Model_State& model, Marquardt_Data& data,
                           const LM_Conditions& c, LM_State_Vector& vs, float& lambda, float& chi2,
                           int& ifail, int& ntrials);

// infout, when given, receives the cycle and result lines (it grows as needed); without it
// they go to standard output.
void Marquardt_Fit(const Marquardt_Model& model, const Array<float, 1>& x, const Array<float, 1>& y,
                   Array<float, 1>& w, Array<float, 1>& ycalc, int nobs, LM_Conditions& c,
                   LM_State_Vector& vs, int lun, float& chi2,
                   std::vector<std::string>* infout = nullptr);

void Marquardt_Fit_State(const Marquardt_Model_State& model, Marquardt_Data& data, LM_Conditions& c,
                         LM_State_Vector& vs, int lun, float& chi2,
                         std::vector<std::string>* infout = nullptr);

void Write_Marquardt_Cycle(int cycle, int lun, float chi2, const LM_State_Vector& vs);

}  // namespace quarnel
