// The Levenberg-Marquardt drivers: a caller's model fitted on a state vector with an analytic
// Jacobian (LM_Der) or with forward differences (LM_Fwd_Diff), and on a plain vector with an
// analytic Jacobian (LM_Der_Vector). Each leaves the curvature matrix, the inverse of its
// normalised form and the free-parameter names in the module data for the reports.
//
// Every fit clears LSQ_Error when it starts. Input the fit cannot use (no free parameters,
// fewer residuals than parameters, a negative tolerance, a state vector whose codes do not map
// onto the free parameters) returns chi2 = 1.0e35 and a message, changing nothing else. A
// model that returns residuals or derivatives that are not finite numbers where the fit cannot
// step around them (at the starting point, in a Jacobian) stops the fit with LSQ_Error set.
#pragma once

#include <optional>
#include <string>

#include "lsq/lsq_core.h"

namespace quarnel {

void LM_Der(const LM_Model_Der& model, int m, LM_Conditions& c, LM_State_Vector& vs, float& chi2,
            bool flag, std::string& infout, Array<float, 1>* residuals = nullptr);

void LM_Der_Vector(const LM_Model_Der& model, int m, LM_Conditions& c, Array<float, 1>& x,
                   Array<float, 1>& sx, float& chi2, bool flag, std::string& infout,
                   Array<float, 1>* residuals = nullptr);

// With lun, a dump of the factored Jacobian and the matrices goes to that unit.
void LM_Fwd_Diff(const LM_Model_Fwd& model, int m, LM_Conditions& c, LM_State_Vector& vs,
                 float& chi2, std::string& infout, Array<float, 1>* residuals = nullptr,
                 std::optional<int> lun = std::nullopt);

}  // namespace quarnel
