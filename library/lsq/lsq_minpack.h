// The numerical core of the least-squares module: the MINPACK minimisers lmder and lmdif, the
// Levenberg-Marquardt parameter lmpar with qrsolv, the pivoted QR factorisation qrfac and the
// forward-difference Jacobian fdjac2, in single precision. Matrices carry their own extents
// (no leading-dimension arguments) and the work vectors are local to each call.
//
// The variables are always scaled by the column norms of the Jacobian (MINPACK's mode 1): there
// is no argument to supply scale factors, so any mode is taken as 1.
#pragma once

#include "lsq/lsq_core.h"

namespace quarnel {

// Minimises the sum of squares of the m residuals of fcn over x(1..n), with the Jacobian of
// fcn. On return the upper n x n triangle of fjac holds R of J P = Q R, P the permutation
// whose column j is column ipvt(j) of the identity. fvec, fjac and ipvt are sized here.
void Lmder(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
           Array<float, 2>& fjac, float ftol, float xtol, float gtol, int maxfev, int mode,
           float factor, int nprint, int& info, int& nfev, int& njev, Array<int, 1>& ipvt);

// As Lmder with the Jacobian by forward differences (fcn called with iflag 2 for them).
void Lmdif(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
           float ftol, float xtol, float gtol, int maxfev, float epsfcn, int mode, float factor,
           int nprint, int& info, int& nfev, Array<float, 2>& fjac, Array<int, 1>& ipvt);

// Simplified drivers: ftol = xtol = tol, gtol 0, maxfev 100 (n + 1) resp. 200 (n + 1); an
// info of 8 is returned as 4.
void Lmder1(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
            Array<float, 2>& fjac, float tol, int nprint, int& info, Array<int, 1>& ipvt);
void Lmdif1(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
            float tol, int nprint, int& info, Array<int, 1>& ipvt);

// The Levenberg-Marquardt parameter par and the step x for the bound delta, from the factor
// in the upper triangle of r (its strict lower triangle receives the factor S). In single
// precision for the module's minimisers; in double for the refinement engine, whose trust-region
// steps of its normal equations are found by this one iteration.
template <class T>
void Lmpar(int n, Array<T, 2>& r, const Array<int, 1>& ipvt, const Array<T, 1>& diag,
           const Array<T, 1>& qtb, T delta, T& par, Array<T, 1>& x, Array<T, 1>& sdiag);

// Solves min || (A; D) x - (b; 0) || from the QR factors of A (R in the upper triangle of r).
template <class T>
void Qrsolv(int n, Array<T, 2>& r, const Array<int, 1>& ipvt, const Array<T, 1>& diag,
            const Array<T, 1>& qtb, Array<T, 1>& x, Array<T, 1>& sdiag);

extern template void Lmpar<float>(int, Array<float, 2>&, const Array<int, 1>&,
                                  const Array<float, 1>&, const Array<float, 1>&, float, float&,
                                  Array<float, 1>&, Array<float, 1>&);
extern template void Lmpar<double>(int, Array<double, 2>&, const Array<int, 1>&,
                                   const Array<double, 1>&, const Array<double, 1>&, double,
                                   double&, Array<double, 1>&, Array<double, 1>&);
extern template void Qrsolv<float>(int, Array<float, 2>&, const Array<int, 1>&,
                                   const Array<float, 1>&, const Array<float, 1>&, Array<float, 1>&,
                                   Array<float, 1>&);
extern template void Qrsolv<double>(int, Array<double, 2>&, const Array<int, 1>&,
                                    const Array<double, 1>&, const Array<double, 1>&,
                                    Array<double, 1>&, Array<double, 1>&);

// Householder QR factorisation of a(1..m, 1..n), with column pivoting when pivot is true.
void Qrfac(int m, int n, Array<float, 2>& a, bool pivot, Array<int, 1>& ipvt,
           Array<float, 1>& rdiag, Array<float, 1>& acnorm);

// Forward-difference Jacobian of fcn at x (fvec its residuals there). x is restored before
// every return, also when the model stops the evaluation with a negative iflag.
void Fdjac2(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, const Array<float, 1>& fvec,
            Array<float, 2>& fjac, int& iflag, float epsfcn);

namespace lsq_detail {

// Counts of one minimisation, and whether fjac holds a factored Jacobian on return (it does
// not when the fit ended before its first factorisation).
struct Lm_Counts {
    int nfev = 0;
    int njev = 0;
    bool factored = false;
};

void Run_Lmder(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
               Array<float, 2>& fjac, float ftol, float xtol, float gtol, int maxfev, float factor,
               int nprint, int& info, Array<int, 1>& ipvt, Lm_Counts& counts);
void Run_Lmdif(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
               float ftol, float xtol, float gtol, int maxfev, float epsfcn, float factor,
               int nprint, int& info, Array<float, 2>& fjac, Array<int, 1>& ipvt,
               Lm_Counts& counts);

}  // namespace lsq_detail

}  // namespace quarnel
