// The Geometrical Calculations Menu, its current cell, and the options that measure directions,
// zone axes and new bases in the metric of that cell.
#include <array>
#include <cmath>

#include "calcora.h"
#include "crystal/cell_conversions.h"
#include "crystal/cell_files.h"
#include "crystal/cell_reduction.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_expr.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

// Shared by the option screens that measure or change a basis; the menu itself calls
// `Show_Title_Block` without a banner.
constexpr std::string_view Geometry_Banner = "        calcora ";

// The rule is indented by one space here. The zone axis option calls `Show_Title_Block` itself
// because its rule is indented by four.
void Geometry_Screen(std::string_view title, int count) {
    Clear_Screen();
    Show_Title_Block(title, " " + std::string(count, '='), Geometry_Banner);
}

// The refusal of a line whose indices or components cannot be read.
constexpr std::string_view Index_Error = " -> Error in the indices ... retry!";

// Goes from the zero-based array filled by `Ask_Line` to `Vec3`, whose components are read as (1)
// to (3).
Vec3 To_Vec(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

// Matrix times column vector. With the metric tensor `GD` it turns direct components into
// reciprocal ones, and with `GR` it goes the other way. In a cubic cell with a = 4, `GD` has 16 on
// its diagonal, so [1 0 0] becomes (16 0 0)*. The sum relies on `r` starting at zero.
Vec3 Times(const quarnel::Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i) += m(i, j) * v(j);
    return r;
}

// The plain root of the sum of squares, which is a true length only for Cartesian components;
// indices have to pass through `Cart_D` or `Cart_R` first. `Vector_Holds` also applies it to raw
// components, but just as a bound on their size.
float Length(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}
// For two vectors in the same Cartesian frame, or for one in reciprocal and one in direct
// components, this is the scalar product without any metric. Two vectors both given in cell axes
// would need the metric tensor.
float Dot(const Vec3& u, const Vec3& v) {
    return u(1) * v(1) + u(2) * v(2) + u(3) * v(3);
}
Vec3 Scaled(const Vec3& v, float f) {
    return {v(1) * f, v(2) * f, v(3) * f};
}

// Rounding can carry the cosine of two parallel vectors slightly past 1, where the arc cosine is
// undefined. The clamp takes 1.0000001 as 1, which gives 0 degrees.
float Angle_Of(float cosine) {
    return quarnel::Arccos_Deg(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
}

// Takes components along the cell axes to the Cartesian frame of `Current_Cell`, so the result
// depends on the cell and the frame choice in force at the call.
Vec3 Cart_D(const Vec3& t) {
    return quarnel::Calc_Cartesian_Vector("D", t, Current_Cell);
}
// The counterpart for components along the reciprocal axes. Both functions use the frame of the
// same cell, so their results can be compared with each other; in a cubic cell with a = 4, (1 0
// 0)* has length 0.25 and [1 0 0] has length 4.
Vec3 Cart_R(const Vec3& h) {
    return quarnel::Calc_Cartesian_Vector("R", h, Current_Cell);
}

// Whether the options can measure the vector: it, its Cartesian components in both spaces, its
// images under the metric tensors and theirs within Max_Vector_Length (a component of 1e19 gave
// lengths, angles and unit vectors of Infinity and NaN).
bool Vector_Holds(const Vec3& v) {
    // The check does not know whether the caller will read `v` as direct or as reciprocal, so it
    // prepares the images for both readings.
    const Vec3 gd = Times(Current_Cell.GD, v), gr = Times(Current_Cell.GR, v);
    // `gd` holds reciprocal components and so goes through `Cart_R`, while `gr` holds direct ones
    // and goes through `Cart_D`. The negated comparison below also refuses NaN, for which `<=` is
    // false; a plain `>` would let it pass.
    for (const Vec3& x : {v, Cart_D(v), Cart_R(v), gd, gr, Cart_R(gd), Cart_D(gr)})
        if (!(Length(x) <= Max_Vector_Length)) return false;
    return true;
}

// Reads the inputs of one of the options [3] to [7]: false when the option is to leave; `retry`
// tells that the pass starts again.
bool Read_Directions(std::span<const std::string_view> prompts, std::array<Vec3, 2>& inputs,
                     bool& retry) {
    // Both an exit and a restart return false, and the flag is what tells the caller which one it
    // was. Clearing it here means that a false return with `retry` unset is an exit.
    retry = false;
    // `inputs` has two places, so at most two prompts may be passed. An option with one prompt
    // leaves the second place as the caller set it.
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        std::array<float, 3> v{};
        const Answer answer = Ask_Line(prompts[i], v, Index_Error);
        if (answer == Answer::Exit) return false;
        if (answer == Answer::Retry) {
            retry = true;
            return false;
        }
        // The test comes before the vector is stored, so the result functions receive no input
        // beyond the limit. A refusal restarts the whole pass, and the first direction has to be
        // typed again too.
        if (!Vector_Holds(To_Vec(v))) {
            Write_Line(Index_Error);
            Write_Line(Vector_Too_Long);
            Pause();
            retry = true;
            return false;
        }
        inputs[i] = To_Vec(v);
    }
    return true;
}

// The shared dialogue of options [3] to [7]; `result` writes the listing of one pass and returns
// false (with its message written) when it refuses the inputs.
template <class Result>
void Direction_Option(std::string_view title, int count, std::span<const std::string_view> prompts,
                      Result result) {
    // Each pass redraws the screen and reads all its inputs anew. After a listing the loop goes on
    // with the next pass, so the user leaves through the exit answer at a prompt.
    while (!Input_Ended) {
        Geometry_Screen(title, count);
        // The cell is checked before any prompt, because `Vector_Holds` and the result functions
        // all compute with `Current_Cell`.
        if (Refuse_Without_Cell()) return;
        std::array<Vec3, 2> inputs{};
        bool retry = false;
        if (!Read_Directions(prompts, inputs, retry)) {
            if (retry) continue;
            return;
        }
        // The result function has written its reason by now; the pause lets it be read before the
        // next pass clears the screen.
        if (!result(inputs)) {
            Pause();
            continue;
        }
        Write_Line(" ");
        Pause();
    }
}

}  // namespace

// The loan happens on entry, before the first menu is drawn, and sets `Cell_Given`. A cell already
// given is therefore not replaced by that of a structure when the menu is opened again.
void Geometry_Menu() {
    // A structure loaded before any cell was entered lends its cell.
    if (Current_Structure.Loaded && !Cell_Given) {
        Current_Cell = Current_Structure.Cell;
        Cell_Given = true;
    }
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("       Geometrical Calculations Menu ", "   " + std::string(38, '='));
        for (std::string_view line :
             {"  [0] Back...", "  ", "  [1] Enter unit cell parameters (or show current cell)",
              "  [2] Zone axis common to two planes",
              "  [3] Angle between two directions in direct space",
              "  [4] Angle between two directions in reciprocal space",
              "  [5] Angle between two directions one reciprocal space and the other in direct "
              "space",
              "  [6] Direction in direct space => unitary direction in reciprocal space",
              "  [7] Direction in reciprocal space => unitary direction in direct space",
              "  [8] Basis change matrix => get new unit cell parameters",
              "  [9] Zone axis: list of zone planes and angles,... special angles",
              " [10] Indexing edges of a trapezoidal plane",
              " [11] List of planes intersecting a given one at a particular Zone Axis",
              " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta",
              " "})
            Write_Line(line);
        // The options are compared as whole texts, so "1" and "10" cannot be confused. An answer
        // that matches none falls through the chain and the menu is drawn again.
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") return;
        if (option == "1")
            Enter_Current_Cell();
        else if (option == "2")
            Calc_Zone_Axis_Of_Planes();
        else if (option == "3")
            Calc_Angle_Direct_Directions();
        else if (option == "4")
            Calc_Angle_Reciprocal_Directions();
        else if (option == "5")
            Calc_Angle_Reciprocal_Direct();
        else if (option == "6")
            Calc_Unit_Reciprocal_Of_Direct();
        else if (option == "7")
            Calc_Unit_Direct_Of_Reciprocal();
        else if (option == "8")
            Change_Cell_Basis();
        else if (option == "9")
            List_Zone_Planes_Angles();
        else if (option == "10")
            Index_Trapezoid_Edges();
        else if (option == "11")
            List_Planes_At_Zone_Axis();
        else if (option == "12")
            Calc_Frame_From_Euler();
    }
}

// A new cell is built in a local variable and becomes the current one after two checks, so a
// rejected entry leaves the previous cell in use.
void Enter_Current_Cell() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {" ", "     calcora ", " ", " [0] Back...", " ", " [1] Enter unit cell parameters ",
              " [2] Show current Cell type", " "})
            Write_Line(line);
        Write_Prompt(" OPTION: ");
        std::string answer;
        if (!Read_Answer(answer, 1) || Is_Blank(answer) || answer == "0") return;
        if (answer == "1") {
            Write_Prompt(" => Cartesian System choice (A-> x//a, C-> z//c), enter A or C: ");
            std::string frame;
            Read_Answer(frame, 1);
            // Any answer other than the two letters, a blank one included, selects frame C. The
            // letter is kept in the case it was typed.
            Cartesian_Frame_Choice =
                (frame == "A" || frame == "a" || frame == "C" || frame == "c") ? frame : "C";
            Write_Prompt(" => Enter a,b,c,alpha,beta,gamma: ");
            std::string line;
            if (!Read_Answer(line, 80) || Is_Blank(line)) return;
            std::array<float, 6> p{};
            // All six values are parsed before any metric is computed; a line that cannot be read
            // goes back to the small menu, with the current cell unchanged.
            if (!Parse_Reals(line, p)) {
                Write_Line(" -> Error in the unit cell parameters ... retry!");
                Pause();
                continue;
            }
            quarnel::Cell_Type cell;
            // The error flag is shared state. Clearing it first makes the test below speak of this
            // setup and not of an earlier failure.
            quarnel::Clear_Metrics_Error();
            quarnel::Setup_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell,
                                        Cartesian_Frame_Choice);
            if (quarnel::Metrics_Error) {
                // A cell without volume has no metric: every later option would divide by it.
                Write_Line(" -> Error in the unit cell parameters ... retry!");
                Write_Line(" => " + quarnel::Metrics_Error_Text);
                Pause();
                continue;
            }
            // This second test has a computed metric to look at, which is why it follows the error
            // test. It judges the local cell, before the current one is touched.
            if (!Metric_Holds(cell)) {
                Write_Line(" -> Error in the unit cell parameters ... retry!");
                Write_Line(Metric_Not_Held);
                Pause();
                continue;
            }
            // The first change to the current cell, made after both checks have passed.
            // `Cell_Given` follows below and opens the options that refuse to run without a cell.
            Current_Cell = cell;
            quarnel::Print_Cell_Metrics(Current_Cell);
            Cell_Given = true;
        } else if (answer == "2") {
            if (Cell_Given)
                quarnel::Print_Cell_Metrics(Current_Cell);
            else
                Write_Line(" -> You have to provide first the cell parameters!");
        }
        Write_Line(" ");
        Pause();
    }
}

// The zone axis is the direction contained in both planes, found as the cross product of their
// indices: (1 1 0) and (0 0 1) give [1 -1 0]. Indices alone decide it, so this option works
// without a cell and does not ask for one.
void Calc_Zone_Axis_Of_Planes() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("          Zone axis common to two planes", "    " + std::string(43, '='),
                         Geometry_Banner);
        std::array<int, 3> p1{}, p2{};
        Answer answer = Ask_Line(
            " => Enter the indices (hkl) of the  first plane (3 integers or <cr> for exit): ", p1,
            Index_Error);
        if (answer == Answer::Exit) return;
        if (answer == Answer::Retry) continue;
        answer = Ask_Line(
            " => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit): ", p2,
            Index_Error);
        if (answer == Answer::Exit) return;
        if (answer == Answer::Retry) continue;
        const quarnel::IVec3 h1{p1[0], p1[1], p1[2]}, h2{p2[0], p2[1], p2[2]};
        // The order of the planes sets the sign of the axis: exchanging them gives the opposite
        // direction along the same line. Parallel planes such as (1 0 0) and (2 0 0) have a zero
        // product, which is listed as it is.
        const quarnel::IVec3 axis = quarnel::Vector_Product_3D(h1, h2);
        Write_Line("    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   ");
        Write_Line("     ==============    ==============     ============ ");
        Write_Line(Listing_Text("(3(6x,3i4))", h1, h2, axis));
        Write_Line(" ");
        Pause();
    }
}

// Both directions are taken to Cartesian components, where the angle follows from the scalar
// product over the two lengths. In a cubic cell [1 0 0] and [1 1 0] give a cosine of 0.7071 and an
// angle of 45 degrees.
void Calc_Angle_Direct_Directions() {
    static constexpr std::array<std::string_view, 2> prompts{
        " => Enter the [uvw] indices of the  first direction (<cr> for exit): ",
        " => Enter the [uvw] indices of the second direction (<cr> for exit): "};
    Direction_Option(
        "     Angle between two directions in direct space", 52, prompts,
        [](const std::array<Vec3, 2>& t) {
            const Vec3 c1 = Cart_D(t[0]), c2 = Cart_D(t[1]);
            // The lengths are divisors in the cosine below, so a zero vector has to be refused
            // first. The limit applies to the Cartesian length, not to the indices.
            if (Length(c1) < 1.0e-5f || Length(c2) < 1.0e-5f) {
                Write_Line(" -> One of the directions is [0 0 0] ... retry!");
                return false;
            }
            const float angle = Angle_Of(Dot(c1, c2) / (Length(c1) * Length(c2)));
            Write_Line(
                "               Direct space[A]         Cartesian "
                "components[e]    Reciprocal Components[A*]");
            // The last group has a wider field with fewer decimals because `GD` multiplies the
            // indices by products of cell edges: 1000.000 fits in f9.3, while f8.4 ends at
            // 999.9999.
            const char* fmt = "(a,2(3f8.4,2x),3f9.3)";
            Write_Line(Listing_Text(fmt, "     First:", t[0], c1, Times(Current_Cell.GD, t[0])));
            Write_Line(Listing_Text(fmt, "    Second:", t[1], c2, Times(Current_Cell.GD, t[1])));
            Write_Line(Listing_Text("(2(a,f10.5))", "     Angle:", angle,
                                    " degrees  or  180-Angle:", 180.0f - angle));
            return true;
        });
}

// The same steps as for direct directions, with `Cart_R` for the lengths and `GR` for the last
// column. Since [hkl]* is normal to the plane (hkl), this is also the angle between plane normals:
// in a cubic cell (1 0 0)* and (1 1 1)* give 54.7356 degrees.
void Calc_Angle_Reciprocal_Directions() {
    static constexpr std::array<std::string_view, 2> prompts{
        " => Enter the [hkl]* indices of the  first direction (<cr> for exit): ",
        " => Enter the [hkl]* indices of the second direction (<cr> for exit): "};
    Direction_Option(
        "     Angle between two directions in reciprocal space", 55, prompts,
        [](const std::array<Vec3, 2>& h) {
            const Vec3 c1 = Cart_R(h[0]), c2 = Cart_R(h[1]);
            if (Length(c1) < 1.0e-5f || Length(c2) < 1.0e-5f) {
                Write_Line(" -> One of the directions is [0 0 0] ... retry!");
                return false;
            }
            const float angle = Angle_Of(Dot(c1, c2) / (Length(c1) * Length(c2)));
            Write_Line(
                "             Reciprocal space[A*]      Cartesian "
                "components[e]     Direct Components[A]");
            const char* fmt = "(a,3(3f8.4,2x))";
            Write_Line(Listing_Text(fmt, "     First:", h[0], c1, Times(Current_Cell.GR, h[0])));
            Write_Line(Listing_Text(fmt, "    Second:", h[1], c2, Times(Current_Cell.GR, h[1])));
            Write_Line(Listing_Text("(2(a,f10.5))", "     Angle:", angle,
                                    " degrees  or  180-Angle: ", 180.0f - angle));
            return true;
        });
}

// The order of the prompts matters: the first input is read in reciprocal space and the second in
// direct space, and each goes through its own Cartesian conversion for its length.
void Calc_Angle_Reciprocal_Direct() {
    static constexpr std::array<std::string_view, 2> prompts{
        " => Enter the [hkl]* indices of the reciprocal direction (<cr> for exit): ",
        " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): "};
    Direction_Option(
        "     Angle between two directions one in reciprocal space and the other in direct space",
        91, prompts, [](const std::array<Vec3, 2>& in) {
            const Vec3& h = in[0];
            const Vec3& t = in[1];
            const Vec3 ch = Cart_R(h), ct = Cart_D(t);
            if (Length(ch) < 1.0e-5f || Length(ct) < 1.0e-5f) {
                Write_Line(" -> One of the directions is [0 0 0] ... retry!");
                return false;
            }
            // The numerator needs no metric, because direct and reciprocal axes are dual and the
            // product is hu + kv + lw. In a cubic cell with a = 4, (1 0 0)* and [1 1 0] give 1 /
            // (0.25 x 5.657) = 0.7071, which is 45 degrees.
            const float angle = Angle_Of(Dot(h, t) / (Length(ch) * Length(ct)));
            Write_Line(
                "             Reciprocal space[A*]      Cartesian components[e]     "
                "Direct Components[A]");
            const char* fmt = "(a,3(3f8.4,2x))";
            Write_Line(Listing_Text(fmt, "  h- First:", h, ch, Times(Current_Cell.GR, h)));
            // The direct vector is listed the other way round from the line above: its reciprocal
            // components come first and its own indices last, so both lines fit the same column
            // headings.
            Write_Line(Listing_Text(fmt, "  u-Second:", Times(Current_Cell.GD, t), ct, t));
            Write_Line(Listing_Text("(2(a,f10.5))", "     Angle:", angle,
                                    " degrees  or 180-Angle:", 180.0f - angle));
            return true;
        });
}

// Shows one direction in three descriptions, each scaled to length 1: along the direct axes, in
// the Cartesian frame and along the reciprocal axes. The numbers differ, but the vector is the
// same.
void Calc_Unit_Reciprocal_Of_Direct() {
    static constexpr std::array<std::string_view, 1> prompts{
        " => Enter the [uvw] indices of direction (<cr> for exit): "};
    Direction_Option(
        "     Direction in direct space => unitary direction in reciprocal space", 75, prompts,
        [](const std::array<Vec3, 2>& in) {
            const Vec3& t = in[0];
            const Vec3 c = Cart_D(t);
            const float d = Length(c);
            // Refused before 1/d is formed. The same refusal covers the last line, where the
            // reciprocal image of a zero vector would have length zero too.
            if (d < 1.0e-5f) {
                Write_Line(" -> The directions is [0 0 0] ... retry!");
                return false;
            }
            // `r` is the same vector expressed along the reciprocal axes. With a = 4 in a cubic
            // cell, [1 0 0] has d = 4 and a unit vector of [0.25 0 0], while `r` is (16 0 0)*, of
            // length 16 x 0.25 = 4, and its unit vector is (4 0 0)*.
            const Vec3 r = Times(Current_Cell.GD, t);
            Write_Line(Listing_Text("(2(a,3f9.4),a)", "                        [uvw] : [", t,
                                    "]  -> Unit vector: [", Scaled(t, 1.0f / d), "]"));
            Write_Line(Listing_Text("(a,3f9.4,a)", "   Cartesian Unit vector[uvw]c: [",
                                    Scaled(c, 1.0f / d), "]"));
            Write_Line(Listing_Text("(a,3f9.4,a)", "  Reciprocal Unit vector[hkl]*: [",
                                    Scaled(r, 1.0f / Length(Cart_R(r))), "]*"));
            return true;
        });
}

// The mirror of the option above, with `Cart_R` and `GR` in the first place and `Cart_D` for the
// length of the image.
void Calc_Unit_Direct_Of_Reciprocal() {
    static constexpr std::array<std::string_view, 1> prompts{
        " => Enter the [hkl]* indices of direction (<cr> for exit): "};
    Direction_Option(
        "     Direction in reciprocal space => unitary direction in direct space", 75, prompts,
        [](const std::array<Vec3, 2>& in) {
            const Vec3& h = in[0];
            const Vec3 c = Cart_R(h);
            const float d = Length(c);
            if (d < 1.0e-5f) {
                Write_Line(" -> The directions is [0 0 0] ... retry!");
                return false;
            }
            // `GR` gives the direct components of the same vector. With a = 4 in a cubic cell, (1
            // 0 0)* has d = 0.25 and the unit vector (4 0 0)*; `t` is [0.0625 0 0], also of length
            // 0.25, and its unit vector is [0.25 0 0].
            const Vec3 t = Times(Current_Cell.GR, h);
            Write_Line(Listing_Text("(2(a,3f9.4),a)", "                        [hkl]*: [", h,
                                    "]  -> Unit vector: [", Scaled(h, 1.0f / d), "]"));
            Write_Line(Listing_Text("(a,3f9.4,a)", "   Cartesian Unit vector[hkl]c: [",
                                    Scaled(c, 1.0f / d), "]"));
            Write_Line(Listing_Text("(a,3f9.4,a)", "      Direct Unit vector[uvw] : [",
                                    Scaled(t, 1.0f / Length(Cart_D(t))), "]*"));
            return true;
        });
}

// The result is listed but not stored: `Current_Cell` stays as it is, so each transformation typed
// in the loop starts from the same cell and they do not add up.
void Change_Cell_Basis() {
    while (!Input_Ended) {
        Geometry_Screen("     Basis change matrix => get new unit cell parameters", 58);
        if (Refuse_Without_Cell()) return;
        Write_Prompt(" => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: ");
        std::string line;
        if (!Read_Answer(line, 80) || Is_Blank(line)) return;
        // The parser is given the lower case letters a, b and c as axis names, so the text is put
        // in lower case first and "2A+B,C,-B" reads like the example in the prompt.
        const std::string text =
            quarnel::Lower_Case(quarnel::Trimmed_Left(line, quarnel::Blanks_And_Tabs));
        quarnel::Mat3 m{};
        // Like the metrics flag, this one is shared between calls and has to be cleared for the
        // test below to concern this text alone.
        quarnel::Clear_Strings_Error();
        quarnel::Parse_Matrix_Symbol(text, m, {'a', 'b', 'c'});
        if (quarnel::Strings_Error) {
            Write_Line(" => " + quarnel::Strings_Error_Text);
            Pause();
            continue;
        }
        Write_Line(" => Matrix corresponding to trasformation: " + text);
        for (int i = 1; i <= 3; ++i)
            Write_Line(Listing_Text("(a,3f9.5)", "         ", m(i, 1), m(i, 2), m(i, 3)));
        quarnel::Cell_Type transformed;
        quarnel::Clear_Metrics_Error();
        // The new volume is the old one times the absolute determinant of the matrix. The example
        // 2a+b,c,-b has a determinant of 2 and so doubles the cell.
        quarnel::Transform_Cell(Current_Cell, m, transformed);
        if (quarnel::Metrics_Error) {
            // A singular basis spans no cell: say so instead of listing an empty one.
            Write_Line(" => " + quarnel::Metrics_Error_Text);
            Pause();
            continue;
        }
        // The old cell and the matrix may each be acceptable while the cell they produce is not,
        // so the new one gets the same test as a typed cell before it is listed.
        if (!Metric_Holds(transformed)) {
            Write_Line(Metric_Not_Held);
            Pause();
            continue;
        }
        Write_Line("");
        Write_Line(" " + std::string(28, '='));
        Write_Line(" => New metric information <=");
        Write_Line(" " + std::string(28, '='));
        quarnel::Print_Cell_Metrics(transformed);
        Write_Line(" ");
        Pause();
    }
}

}  // namespace calcora
