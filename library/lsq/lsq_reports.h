// The listings that close a least-squares fit (correlations above a threshold, the final
// parameters and chi-square, the Marquardt results with their agreement factors and the
// fitted-curve file LM_fit.xy), the percent limit on parameter changes and the weighted
// chi-square.
//
// The listings read Curv_Matrix and Correl_Matrix as the last fit left them and turn
// Correl_Matrix into percent correlations in place; a second listing of the same fit shows the
// same correlations, because the conversion leaves percent correlations unchanged.
#pragma once

#include <string>

#include "lsq/lsq_core.h"

namespace quarnel {

// Free parameters numbered by their place among the model parameters ("No.(Model)").
void Write_LM_Final_Info(float chi2, int unit, const LM_Conditions& c, const LM_State_Vector& vs);

// Free parameters from plain vectors, numbered by their place in the list ("No.(LSQ)"); the
// names are listed in fields of name_length characters.
void Write_LM_Final_Info_Vector(float chi2, int unit, const LM_Conditions& c,
                                const Array<float, 1>& x, const Array<float, 1>& sx,
                                const Array<std::string, 1>& names, int name_length);

// Agreement factors, lambda, correlations, final parameters and chi-square on lun; with
// want_file also the observed and calculated curves in LM_fit.xy (working directory, replaced).
// A file that cannot be written sets LSQ_Error.
void Write_Marquardt_Results(float chi2, float lambda, int nobs, const Array<float, 1>& x,
                             const Array<float, 1>& y, const Array<float, 1>& ycalc,
                             const Array<float, 1>& w, int lun, const LM_Conditions& c,
                             const LM_State_Vector& vs, bool want_file = false);

// Puts back every free parameter whose relative change from its value in vs exceeds
// percent/100 (previous values of magnitude above 1.0e-7 only), marking its name with "-*".
void Restore_Limited_Params(Array<float, 1>& x, Array<float, 1>& sx, bool& restored,
                            const LM_Conditions& c, const LM_State_Vector& vs);

// sum w(i) (a(i) - b(i))^2 over i = 1..n, divided by ndf.
float Weighted_Chi2(int ndf, int n, const Array<float, 1>& a, const Array<float, 1>& w,
                    const Array<float, 1>& b);

namespace lsq_detail {

// "-*" appended to a free-parameter name, the result cut to 40 characters.
void Mark_Held_Back(int k);

}  // namespace lsq_detail

}  // namespace quarnel
