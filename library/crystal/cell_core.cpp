/*
 * Derives the metric description of a crystal cell from its three lengths and three angles:
 * volumes, reciprocal parameters, metric tensors and the matrices to and from Cartesian frames.
 * `Setup_Cell_Metrics` fills a whole record in dependency order, while the other routines compute
 * single results from bare parameters or from a filled record. `Is_Possible_Cell` guards the
 * divisions by volume, and failures are reported through the shared `Metrics_Error_State`. Only
 * `Setup_Cell_Metrics` clears that state by itself, so elsewhere an earlier error stays raised
 * after a success.
 */
#include "crystal/cell_core.h"

#include <cmath>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"

namespace quarnel {

using cell_detail::Bad_Cell_Text;

namespace {

// Serves both as the angle below which 90 is assumed and as the sum of standard deviations, of
// lengths or of angles, that counts as none given.
constexpr float Small_Angle = 1.0e-5f;
constexpr double Deg_Rad = 0.017453292519943295;

// Cosines and sines of the three angles.
struct Trig {
    // The letters after c and s stand for alpha, beta and gamma, in the order of the angles
    // vector.
    float ca, cb, cg, sa, sb, sg;
    explicit Trig(const Vec3& angles)
        : ca(Cos_Deg(angles(1))),
          cb(Cos_Deg(angles(2))),
          cg(Cos_Deg(angles(3))),
          sa(Sin_Deg(angles(1))),
          sb(Sin_Deg(angles(2))),
          sg(Sin_Deg(angles(3))) {}
};

// sqrt(1 - c^2), zero where rounding takes |c| past 1.
float Sine_Of_Cosine(float c) {
    return std::sqrt(std::max(0.0f, 1.0f - c * c));
}

// The reciprocal lengths and angles of a cell of volume v > 0.
void Reciprocal_Parameters(const Vec3& len, const Trig& t, float v, Vec3& rec_len, Vec3& rec_ang) {
    rec_len(1) = len(2) * len(3) * t.sa / v;
    rec_len(2) = len(3) * len(1) * t.sb / v;
    rec_len(3) = len(1) * len(2) * t.sg / v;
    rec_ang(1) = Arccos_Deg((t.cb * t.cg - t.ca) / (t.sb * t.sg));
    rec_ang(2) = Arccos_Deg((t.ca * t.cg - t.cb) / (t.sa * t.sg));
    rec_ang(3) = Arccos_Deg((t.ca * t.cb - t.cg) / (t.sa * t.sb));
}

// The explicit Busing-Levy B matrix, used when the frame letter is not exactly 'C'.
Mat3 Busing_Levy_Matrix(const Cell_Type& cell) {
    const Vec3& r = cell.Rec_Lengths;
    const float cbs = Cos_Deg(cell.Rec_Angles(2)), sbs = Sin_Deg(cell.Rec_Angles(2));
    const float cgs = Cos_Deg(cell.Rec_Angles(3)), sgs = Sin_Deg(cell.Rec_Angles(3));
    const float ca = Cos_Deg(cell.Angles(1));
    return Mat3::from_rows({{r(1), r(2) * cgs, r(3) * cbs},
                            {0.0f, r(2) * sgs, -r(3) * sbs * ca},
                            {0.0f, 0.0f, 1.0f / cell.Lengths(3)}});
}

}  // namespace

void Clear_Metrics_Error() {
    Metrics_Error_State.Clear();
}

void Set_Metrics_Error(std::string_view text) {
    Metrics_Error_State.Set(text);
}

namespace cell_detail {

// Angles 90, 90, 120 give 1 - 0.25 = 0.75. Three angles of 120 give 1 - 0.75 - 0.25 = 0, a flat
// cell, and angles that cannot meet in space, such as 60, 60, 150, give a negative value.
float Unit_Volume_Squared(const Vec3& angles) {
    const Trig t(angles);
    return 1.0f - t.ca * t.ca - t.cb * t.cb - t.cg * t.cg + 2.0f * t.ca * t.cb * t.cg;
}

bool Is_Possible_Cell(const Vec3& lengths, const Vec3& angles) {
    for (int i = 1; i <= 3; ++i) {
        // Written so that NaN fails every test.
        if (!(lengths(i) > 0.0f) || !std::isfinite(lengths(i))) return false;
        if (!(angles(i) > 0.0f && angles(i) < 180.0f)) return false;
    }
    return Unit_Volume_Squared(angles) > 0.0f;
}

}  // namespace cell_detail

void Calc_Crystal_To_Orthonormal(const Vec3& lengths, const Vec3& angles, Mat3& cr_orth,
                                 std::optional<std::string_view> cartype) {
    // The parameters are not checked here. In both frames one cosine of a reciprocal angle is
    // worked out from the direct ones; a zero divisor sets it to 1, its sine becomes 0, and with
    // it a diagonal element.
    const Trig t(angles);
    const float a = lengths(1), b = lengths(2), c = lengths(3);
    const bool a_frame =
        cartype && !cartype->empty() && (cartype->front() == 'A' || cartype->front() == 'a');
    // A degenerate cell (a zero sine) gets a singular matrix rather than a division by zero.
    if (a_frame) {
        const float den = t.sg * t.sb;
        const float cas = den != 0.0f ? (t.cg * t.cb - t.ca) / den : 1.0f;
        cr_orth = Mat3::from_rows({{a, b * t.cg, c * t.cb},
                                   {0.0f, b * t.sg, -c * t.sb * cas},
                                   {0.0f, 0.0f, c * t.sb * Sine_Of_Cosine(cas)}});
    } else {
        const float den = t.sa * t.sb;
        const float cgs = den != 0.0f ? (t.ca * t.cb - t.cg) / den : 1.0f;
        // With 90, 90, 120 the cosine of gamma* is 0.5, so a becomes (0.866a, -0.5a, 0) and b lies
        // along y, which gives back the 120 degrees between them.
        cr_orth = Mat3::from_rows({{a * t.sb * Sine_Of_Cosine(cgs), 0.0f, 0.0f},
                                   {-a * t.sb * cgs, b * t.sa, 0.0f},
                                   {a * t.cb, b * t.ca, c}});
    }
}

// Element (i, j) is the dot product of edges i and j, so v . G v is the squared length of v. Given
// reciprocal parameters, the same formula yields the reciprocal tensor.
Mat3 Calc_Metric_Tensor(const Vec3& lengths, const Vec3& angles) {
    const Trig t(angles);
    const float a = lengths(1), b = lengths(2), c = lengths(3);
    return Mat3::from_rows({{a * a, a * b * t.cg, a * c * t.cb},
                            {a * b * t.cg, b * b, b * c * t.ca},
                            {a * c * t.cb, b * c * t.ca, c * c}});
}

void Calc_Reciprocal_Cell(const Vec3& lengths, const Vec3& angles, Vec3& rec_lengths,
                          Vec3& rec_angles, float& volume, float& rec_volume) {
    // Angles are taken as they stand: a zero angle is refused here, whereas `Setup_Cell_Metrics`
    // reads it as 90.
    if (!cell_detail::Is_Possible_Cell(lengths, angles)) {
        rec_lengths = {};
        rec_angles = {};
        volume = 0.0f;
        rec_volume = 0.0f;
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }
    const Trig t(angles);
    volume = lengths(1) * lengths(2) * lengths(3) *
             std::sqrt(std::abs(cell_detail::Unit_Volume_Squared(angles)));
    rec_volume = 1.0f / volume;
    Reciprocal_Parameters(lengths, t, volume, rec_lengths, rec_angles);
}

void Setup_Cell_Metrics(const Vec3& lengths, const Vec3& angles, Cell_Type& cell,
                        std::optional<std::string_view> cartype, std::optional<Vec3> std_lengths,
                        std::optional<Vec3> std_angles) {
    Clear_Metrics_Error();
    // One set without the other is dropped and both are zeroed, so deviations of an earlier cell
    // cannot linger.
    if (std_lengths && std_angles) {
        cell.Lengths_Std = *std_lengths;
        cell.Angles_Std = *std_angles;
    } else {
        cell.Lengths_Std = {};
        cell.Angles_Std = {};
    }
    cell.Lengths = lengths;
    cell.Angles = angles;
    for (float& x : cell.Angles)
        if (x < Small_Angle) x = 90.0f;
    // Refused before any division: a flat or inverted cell has no reciprocal.
    if (!cell_detail::Is_Possible_Cell(cell.Lengths, cell.Angles)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }

    const Trig t(cell.Angles);
    cell.Volume = cell.Lengths(1) * cell.Lengths(2) * cell.Lengths(3) *
                  std::sqrt(std::abs(cell_detail::Unit_Volume_Squared(cell.Angles)));
    cell.Rec_Volume = 1.0f / cell.Volume;
    Reciprocal_Parameters(cell.Lengths, t, cell.Volume, cell.Rec_Lengths, cell.Rec_Angles);

    if (cartype) {
        // `substr(0, 1)` is valid on an empty view too, so an empty letter does not throw.
        Set_Text(cell.Cartesian_Letter, cartype->substr(0, 1), 1);
        Calc_Crystal_To_Orthonormal(cell.Lengths, cell.Angles, cell.Cr_Orth_cel, cartype);
    } else {
        cell.Cartesian_Letter = "C";
        Calc_Crystal_To_Orthonormal(cell.Lengths, cell.Angles, cell.Cr_Orth_cel);
    }
    int ifail = 0;
    Invert_3x3_With_Flag(cell.Cr_Orth_cel, cell.Orth_Cr_cel, ifail);
    if (ifail != 0) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }

    cell.GD = Calc_Metric_Tensor(cell.Lengths, cell.Angles);
    // Needs the reciprocal parameters computed above, so it cannot move ahead of them.
    cell.GR = Calc_Metric_Tensor(cell.Rec_Lengths, cell.Rec_Angles);

    // In the C frame the rows of Orth_Cr_cel are already the reciprocal axes, so transposing both
    // matrices gives B and its inverse with no further inversion. The comparison is case
    // sensitive: a lower case 'c' takes the explicit matrix although its orthonormal frame is C.
    if (cell.Cartesian_Letter == "C") {
        cell.BL_M = cell_detail::Transpose(cell.Orth_Cr_cel);
        cell.BL_Minv = cell_detail::Transpose(cell.Cr_Orth_cel);
    } else {
        cell.BL_M = Busing_Levy_Matrix(cell);
        Invert_3x3_With_Flag(cell.BL_M, cell.BL_Minv, ifail);
        if (ifail != 0) Set_Metrics_Error(Bad_Cell_Text);
    }
}

bool Cell_Metrics_Finite(const Cell_Type& cell) {
    const auto finite = [](const Mat3& m) {
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k)
                if (!std::isfinite(m(i, k))) return false;
        return true;
    };
    // `isnormal` turns down zero, infinities, NaN and subnormal numbers. A volume of 1e38 is
    // finite, yet its reciprocal 1e-38 is subnormal, so the cell fails.
    const auto positive = [](float v) { return std::isnormal(v) && v > 0.0f; };
    for (int i = 1; i <= 3; ++i)
        if (!std::isfinite(cell.Lengths(i)) || !positive(cell.Rec_Lengths(i))) return false;
    return positive(cell.Volume) && positive(cell.Rec_Volume) && finite(cell.GD) &&
           finite(cell.GR) && finite(cell.Cr_Orth_cel) && finite(cell.Orth_Cr_cel) &&
           finite(cell.BL_M) && finite(cell.BL_Minv);
}

void Calc_Volume_And_Std(const Vec3& lengths, const Vec3& angles, const Vec3& std_lengths,
                         const Vec3& std_angles, float& volume, float& std_volume) {
    volume = 0.0f;
    std_volume = 0.0f;
    if (!cell_detail::Is_Possible_Cell(lengths, angles)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }
    const Trig t(angles);
    const float a = lengths(1), b = lengths(2), c = lengths(3);
    const float d = cell_detail::Unit_Volume_Squared(angles);
    const float sd = std::sqrt(d);
    volume = a * b * c * sd;

    float sum_len = 0.0f, sum_ang = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        sum_len += std::abs(std_lengths(i));
        sum_ang += std::abs(std_angles(i));
    }
    // The volume is already set at this point; only its deviation stays zero.
    if (sum_len < Small_Angle && sum_ang < Small_Angle) return;

    const float r = static_cast<float>(Deg_Rad);
    // Each term is a partial derivative of the volume times the deviation of that parameter, with
    // angles converted to radians. In a cube of edge 10 with length deviations of 0.01 the first
    // three terms are 1, giving 1.73 on a volume of 1000. The angle terms vanish when all angles
    // are 90.
    const float terms[6] = {
        std_lengths(1) * b * c * sd,
        std_lengths(2) * a * c * sd,
        std_lengths(3) * a * b * sd,
        a * b * c * t.sa * (t.ca - t.cb * t.cg) / sd * std_angles(1) * r,
        a * b * c * t.sb * (t.cb - t.ca * t.cg) / sd * std_angles(2) * r,
        a * b * c * t.sg * (t.cg - t.ca * t.cb) / sd * std_angles(3) * r,
    };
    float sum = 0.0f;
    for (float x : terms) sum += x * x;
    std_volume = std::sqrt(sum);
}

float Calc_Volume_Std(const Cell_Type& cell) {
    const Vec3& len = cell.Lengths;
    const Vec3& sl = cell.Lengths_Std;
    const Vec3& sa = cell.Angles_Std;
    float sum_len = 0.0f, sum_ang = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        sum_len += std::abs(sl(i));
        sum_ang += std::abs(sa(i));
    }
    if (sum_len < Small_Angle && sum_ang < Small_Angle) return 0.0f;
    if (!cell_detail::Is_Possible_Cell(len, cell.Angles)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return 0.0f;
    }

    // Works with the relative variance and multiplies by the stored volume at the end, so
    // `cell.Volume` must match the lengths and angles. For the cube of edge 10 the sum is 3 *
    // 0.001^2, again giving 1.73.
    float rel = 0.0f;
    for (int i = 1; i <= 3; ++i) rel += (sl(i) / len(i)) * (sl(i) / len(i));
    if (sum_ang > Small_Angle) {
        const Trig t(cell.Angles);
        const float d = cell_detail::Unit_Volume_Squared(cell.Angles);
        const float r = static_cast<float>(Deg_Rad);
        const float terms[3] = {t.sa * (t.ca - t.cb * t.cg) * sa(1) * r,
                                t.sb * (t.cb - t.ca * t.cg) * sa(2) * r,
                                t.sg * (t.cg - t.ca * t.cb) * sa(3) * r};
        // The derivative of the volume over the volume itself leaves 1/d, hence d squared under
        // the square.
        for (float x : terms) rel += x * x / (d * d);
    }
    return cell.Volume * std::sqrt(rel);
}

}  // namespace quarnel
