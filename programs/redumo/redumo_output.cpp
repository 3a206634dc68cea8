// The listing's head and summary, the console summary and the integrated-intensity file in its
// variants (single crystal, powder list, satellites, domain-averaged satellites, twinned
// crystal, flipping ratios, time-of-flight Laue).
#include <algorithm>
#include <cmath>
#include <optional>

#include "crystal/reflection_asu.h"
#include "crystal/reflection_equivalence.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "rawdata/sxtal_geometry_detector.h"
#include "redumo.h"

namespace redumo {

namespace rt = quarnel::runtime;

namespace {

void Both(std::string_view line) {
    // The listing gets the line first, then the console, so both show the same wording.
    Listing(line);
    Console_Line(line);
}

void Int_Line(std::string_view line) {
    rt::Write_Line(Int_Unit, line);
}

// The indices that stand for a merged reflection in the file: the member of the reciprocal
// asymmetric unit of its Laue class. Without Friedel's law h and -h were merged apart, and both
// would reach the same member of the unit; so each keeps an image of its own under the group's
// point operators: the one inside the unit, or, when only the images of -h reach it, the mate
// of the member they reach.
IVec3 Output_Indices(const IVec3& h) {
    const quarnel::SpaceGroup_Record& g = State.Spg;
    // With Friedel's law h and -h belong to one group, so the library's single choice of
    // equivalent is enough and the search below is not needed.
    if (State.Settings.Friedel) return quarnel::Find_Asu_Equivalent(h, g);
    // The stored count is bounded by the size of the operator table, so the loop cannot index past
    // its end.
    const int reduced = std::clamp(g.Num_Reduced_Ops, 0, g.Operators.size());
    // A group whose Centring is not 1 takes twice the reduced operators: 4 reduced ones give 8,
    // again bounded by the table. Orbit_Key_Of counts in the same way, so the indices written and
    // the groups formed rest on the same operators.
    const int n = std::min((g.Centring == 1 ? 1 : 2) * reduced, g.Operators.size());
    std::optional<IVec3> mate;
    for (int i = 1; i <= n; ++i) {
        const quarnel::IMat3& r = g.Operators(i).Rotation;
        IVec3 image;
        // The indices multiply the rotation from the left, as a row. With rows (0 1 0), (-1 0 0),
        // (0 0 1) the indices (1 2 3) give (-2 1 3); swapping i and j would give (2 -1 3), the
        // image under the inverse rotation.
        for (int j = 1; j <= 3; ++j) image(j) = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
        const IVec3 member = quarnel::Get_Asu_Member(image, g);
        // A zero result is taken as no member, so this operator offers no candidate.
        if (member == IVec3{}) continue;
        if (member == image) return image;
        // The first mate is only kept in reserve. The loop goes on, because a later operator may
        // still bring h itself into the unit, and that image has precedence.
        if (!mate) mate = image;
    }
    // The library's choice is the last resort, for instance when the operator count is zero and
    // the loop did not run.
    return mate ? *mate : quarnel::Find_Asu_Equivalent(h, g);
}

// Describes the format of the reflections file in the listing, chosen by Format_Code. It only
// prints: changing a text here does not change how a file is read or written.
void Format_Lines() {
    const Reduction_Settings& s = State.Settings;
    std::vector<std::string> lines;
    switch (s.Format_Code) {
        case 0:
            lines = {
                " Format of the reflections file =>  ShelX-like format h k l intens sigma "
                "(3i4,2f8.2)"};
            break;
        case 1:
            lines = {" Format of the reflections file =>  FREE format:  h k l intens sigma "};
            break;
        case 2:
            lines = {" Data from TARVO5 (two lines per reflection) *.fsq           ",
                     " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
                     " For reading the items: Numor, h k l Int Sigma gamma nu phi"};
            break;
        case 3:
            lines = {" Data in Marlinde *.int format           ",
                     " Format of the reflections read in the file ",
                     " For reading the items:  h k l Int Sigma angles(1:4)"};
            break;
        case 4:
            lines = {" Data from TARVO5 (1 line per reflection) *.col (hkl-integer)      ",
                     " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
                     " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
            break;
        case 5:
            lines = {" Data from TARVO5 (1 line per reflection) *.col (hkl-real)",
                     " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ",
                     " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
            break;
        case 6:
            lines = {" Data from TARVO5 (1 line per reflection) *.col (hkl-real) 7K4-VPD",
                     " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
                     " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
            break;
        // Here the format is not a fixed text but the one held in State.File_Format, and the list
        // of items gains the ivk column when a propagation vector is given.
        case 7:
            lines = {
                " Data from SXD in format adequate for Marlinde",
                " Format of the reflections file => " +
                    std::string(quarnel::Trimmed(State.File_Format)),
                s.K_Given
                    ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                    : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "};
            break;
        case 8:
            lines = {" Data from K9 file (1 line per reflection) *.bpbres (hkl-real) K9-ZRN",
                     " (Warning: if the orientation of the crytal is not in a  ",
                     "  symmetry direction, use 'P 1' as space group)",
                     " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ",
                     " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "};
            break;
        case 9:
            lines = {" Data from Modified TARVO5 (1 line per reflection) *.col (hkl-real)",
                     " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) ",
                     " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
            break;
        // A code outside 0 to 9 leaves the list empty, and the listing then gets just the closing
        // blank line.
        default:
            break;
    }
    for (const std::string& l : lines) Listing(l);
    Listing("");
}

// The read format of code 7 with a text item for the dubious text.
std::string Sxd_Format() {
    std::string f(quarnel::Trimmed(State.File_Format));
    // The search is for the last parenthesis, so that inner groups stay whole: (3i4,2(f8.2))
    // becomes (3i4,2(f8.2),a). A format without a closing parenthesis is returned trimmed but
    // otherwise unchanged.
    const std::size_t close = f.rfind(')');
    if (close != std::string::npos) f = f.substr(0, close) + ",a)";
    return f;
}

// Writes the title, the format of the reflection lines and the wavelength line. The formats are
// spelled out again in the functions that write the reflections, so a change of columns must be
// made in both places.
void Header_Lines() {
    const Reduction_Settings& s = State.Settings;
    // With code 7 the file has no heading of this kind, not even the title.
    if (s.Format_Code == 7) return;
    Int_Line(s.Title);
    const std::string wave = rt::Format_Text("(f9.5)", s.Wavelength);
    // The propagation vector is tested before the flipping-ratio and twin cases, the same
    // precedence as in Write_Int_File, so that the heading belongs to the lines that follow it.
    // The format here is that of Satellite_Line without its closing text item.
    if (s.K_Given) {
        Int_Line("(3i4,i5,2F14.4,i5,4f8.2)");
        Int_Line(wave + (s.Format_Code == 8 ? "   2   0" : "   0   0"));
    } else if (s.Format_Code == 8 && !s.Twin) {
        // This is the format with which Write_Flipping_Ratios writes its lines.
        Int_Line("(3i4,2f10.6,i5,f8.5,3f8.2,a)");
        Int_Line("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
        Int_Line(wave + "    2       0      0.9400    0.9400    0      0       0");
    } else {
        Int_Line(s.Format_Code == 8 ? "(3i4,2f10.6,i5,f8.5,3f8.2,a)" : "(3i4,2F14.4,i5,4f8.2)");
        Int_Line(wave + (s.Twin ? "   0   1" : "   0   0"));
    }
}

// Writes the number of propagation vectors and then the vectors, numbered from 1. Each caller
// passes a count equal to the length of arms; the two must agree, since the count announces how
// many vector lines follow.
void Star_Lines(int count, std::string_view comment, const std::vector<Vec3>& arms) {
    Int_Line(rt::Format_Text("(i6,a)", count, comment));
    for (std::size_t i = 0; i < arms.size(); ++i)
        Int_Line(rt::Format_Text("(i4,3f10.4)", static_cast<int>(i + 1), arms[i](1), arms[i](2),
                                 arms[i](3)));
}

// Writes one satellite with the averages handed in, which may differ from those stored in m.
// Angles, wavelength and the other measured items are not averaged: they come from the group's
// first observation, so State.Obs must still be in the order it had when the groups were formed.
void Satellite_Line(const Merged_Reflection& m, int arm, float avg, float sig,
                    std::string_view tail) {
    const Observation& g = State.Obs(m.First);
    const IVec3& h = m.Indices;
    // With code 7 the line ends with the dubious text of m and the tail argument is not used.
    if (State.Settings.Format_Code == 7)
        Int_Line(rt::Format_Text(Sxd_Format(), h(1), h(2), h(3), arm, avg, sig, g.Cod, g.Lambda,
                                 g.Twotheta, g.Absorpt, g.Tbar, Dubious_Text(m.Dubious)));
    else
        Int_Line(rt::Format_Text("(3i4,i5,2f14.4,i5,4f8.2,a)", h(1), h(2), h(3), arm, avg, sig, 1,
                                 g.Angle[0], g.Angle[1], g.Angle[2], g.Angle[3], tail));
}

// Lists the whole star and then one line per merged reflection. The arm column refers to the
// numbers given to the vectors by Star_Lines; arm 0 marks a reflection that matched no arm.
void Write_Satellites() {
    const quarnel::K_Group_Record& gk = State.Gk;
    std::vector<Vec3> arms;
    for (int l = 1; l <= gk.Nk; ++l) arms.push_back(gk.Star_K(l));
    Star_Lines(gk.Nk, "  ! Number of Propagation vectors (star_k)", arms);
    for (const Merged_Reflection& m : State.Merged.Rows)
        Satellite_Line(m, m.Arm, m.Average, m.Sigma, Dubious_Text(m.Dubious));
}

// Merges the reflections that differ only in their arm, as the domains of one crystal, and writes
// one line for each set with its agreement in percent and its number of contributions.
void Write_Domain_Averaged() {
    const quarnel::K_Group_Record& gk = State.Gk;
    const Vec3 k1 = gk.Star_K(1);
    int a_count = gk.Nk;
    // When k and -k are equivalent the whole star forms one set and is announced by its first
    // vector.
    if (gk.K_Equiv_Minus_K) {
        Star_Lines(1, "  ! Number of Propagation vectors (Domain averaged for all k in the star)",
                   {k1});
    } else {
        if (State.Settings.Format_Code != 7)
            Star_Lines(2, "  ! Number of Propagation vectors (Domain averaged: only k,-k)",
                       {k1, Vec3{{-k1(1), -k1(2), -k1(3)}}});
        // Otherwise the star is taken as two halves, the first for k and the second for -k. With
        // Nk = 6, a_count is 3: arms 1 to 3 become 1 and arms 4 to 6 become 2 in the loop below,
        // while arm 0 stays 0.
        a_count = gk.Nk / 2;
    }
    // The arms are renumbered in a copy, so State.Merged keeps the true ones.
    std::vector<Merged_Reflection> merged = State.Merged.Rows;
    for (Merged_Reflection& m : merged)
        if (m.Arm > a_count)
            m.Arm = 2;
        else if (m.Arm >= 1)
            m.Arm = 1;
    // Marks the rows already taken into an earlier line, so that they do not start a line of their
    // own.
    std::vector<bool> marked(merged.size(), false);
    int lines = 0;
    const float A = static_cast<float>(a_count);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (marked[i]) continue;
        const Merged_Reflection& m = merged[i];
        const float a1 = State.Obs(m.First).Angle[0];
        int c = 1;
        double s_i = m.Average, s_s = m.Sigma, s_d = 0.0;
        for (std::size_t j = i + 1; j < merged.size(); ++j) {
            const Merged_Reflection& mj = merged[j];
            // The early exit relies on rows ordered by their first angle. Rows stand in the order
            // of their first observations, so this is the order of the observation table; in an
            // unordered table some partners would be missed.
            if (std::abs(State.Obs(mj.First).Angle[0] - a1) > 0.4f) break;
            // The main indices must be identical, not merely equivalent, and the comparison uses
            // the renumbered arms.
            if (mj.Indices == m.Indices && mj.Arm == m.Arm) {
                marked[j] = true;
                ++c;
                // The deviations are taken from the first row of the set, not from its mean, so a
                // set of one row gives 0.
                s_d += std::abs(double(m.Average) - mj.Average);
                s_s += mj.Sigma;
                s_i += mj.Average;
            }
        }
        marked[i] = true;
        // The mean contribution is multiplied by the number of arms, which stands in for arms that
        // were not measured. With A = 3 and two rows of 100 and 110 the intensity is 3 * 210 / 2 =
        // 315; sigmas 5 and 7 give 18; the deviation is 3 * 10 / 2 = 15, or 4.76 per cent of 315.
        const float id = static_cast<float>(A * s_i / c);
        const float sd = static_cast<float>(A * s_s / c);
        const float rd = static_cast<float>(100.0 * (A * s_d / c) / id);
        const std::string tail = rt::Format_Text("(5x,f8.2,i5)", rd, c) + Dubious_Text(m.Dubious);
        Satellite_Line(m, m.Arm, id, sd, tail);
        ++lines;
    }
    Console_Line(" => Number of domain-averaged reflections    : " +
                 rt::Format_Text("(i6)", lines));
}

// Writes each merged reflection as a run of lines, one per contributing domain. Reflections that
// no domain explains go to the reject file, and their count and mean intensity are stored in
// State.Stats for Write_Summary.
void Write_Twinned() {
    Reduction_Statistics& st = State.Stats;
    Both("");
    Both(" => Indices have been transformed according to TWIN commands ");
    // The pointer is null when the twin commands gave no space group of their own.
    const quarnel::SpaceGroup_Record* spg = State.Twin.SpG_Given ? &State.Twin_Spg : nullptr;
    double rejected_sum = 0.0;
    bool first_rejected = true;
    for (const Merged_Reflection& m : State.Merged.Rows) {
        const Observation& g = State.Obs(m.First);
        Vec3 hkl[Max_Domains];
        int flags[Max_Domains];
        Find_Twin_Domains(g.H, hkl, flags, g.Angle, spg);
        // The number of domains is capped at the size of the two arrays. Domains count from 1 and
        // the arrays from 0, hence the d - 1 below.
        const int nd = std::min(State.Twin.N_Domains, Max_Domains);
        int o = 0;
        for (int d = 1; d <= nd; ++d)
            if (flags[d - 1] == 1) {
                o = d;
                break;
            }
        if (o > 0) {
            // The other contributing domains come first, in descending order and with intensity
            // -1; the first contributing domain closes the run with the measured intensity. With
            // three domains and flags 1, 0, 1 the file gets domain 3 with -1 and then domain 1
            // with the average.
            for (int d = nd; d >= o + 1; --d) {
                if (flags[d - 1] != 1) continue;
                const IVec3 h = Rounded_Int(hkl[d - 1]);
                Int_Line(rt::Format_Text("(3i4,2f14.4,i5)", h(1), h(2), h(3), -1.0f, 0.0f, d));
            }
            const IVec3 h = Rounded_Int(hkl[o - 1]);
            Int_Line(rt::Format_Text("(3i4,2f14.4,i5,4f8.2,a)", h(1), h(2), h(3), m.Average,
                                     m.Sigma, o, g.Angle[0], g.Angle[1], g.Angle[2], g.Angle[3],
                                     Dubious_Text(m.Dubious)));
            continue;
        }
        ++st.N_Domain_Rejected;
        rejected_sum += m.Average;
        // The heading is written with the first rejected reflection, so it is absent when there is
        // none.
        if (first_rejected) {
            rt::Write_Line(Reject_Unit, "");
            rt::Write_Line(Reject_Unit,
                           " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
            rt::Write_Line(Reject_Unit, "");
            first_rejected = false;
        }
        rt::Write_Line(Reject_Unit, "");
        rt::Write_Line(Reject_Unit,
                       rt::Format_Text_Whole("(a,3f6.2,2f10.2,a)", " => Reflection:", g.H(1),
                                             g.H(2), g.H(3), m.Average, m.Sigma,
                                             " has been rejected for the present TWIN LAW"));
        // All domains are listed with their real indices, to show how far each is from a
        // reflection; a flag of -1 adds that the twin's space group forbids it.
        for (int d = 1; d <= nd; ++d) {
            std::string line =
                rt::Format_Text("(a,i3,a,3f6.2)", "                Domain:", d, "    -> ",
                                hkl[d - 1](1), hkl[d - 1](2), hkl[d - 1](3));
            if (flags[d - 1] == -1)
                line +=
                    " Forbidden in " + std::string(quarnel::Trimmed(State.Twin.Twin_SpG_Symbol));
            rt::Write_Line(Reject_Unit, line);
        }
    }
    // The guard avoids a division by zero and leaves the stored average as it was when nothing was
    // rejected.
    if (st.N_Domain_Rejected > 0)
        st.Domain_Rejected_Average = static_cast<float>(rejected_sum / st.N_Domain_Rejected);
}

// Writes the averaged flipping ratios with a geometric factor q worked out from the angles of the
// group's first observation. The indices are that observation's own, rounded but not moved to the
// asymmetric unit, and so match the setting from which q is derived.
void Write_Flipping_Ratios() {
    for (const Merged_Reflection& m : State.Merged.Rows) {
        const Observation& g = State.Obs(m.First);
        Vec3 z{};
        quarnel::Get_Z1_From_Angles(State.Settings.Wavelength, g.Angle[3], g.Angle[1], g.Angle[2],
                                    z);
        const float z2 = z(1) * z(1) + z(2) * z(2) + z(3) * z(3);
        // This is the squared sine of the angle between z and the third axis: z = (3, 0, 4) gives
        // 1 - 16/25 = 0.36. A zero vector has no direction and gets 0.
        const float q = z2 > 0.0f ? 1.0f - z(3) * z(3) / z2 : 0.0f;
        const IVec3 h = Rounded_Int(g.H);
        Int_Line(rt::Format_Text("(3i4,2f10.6,i5,f8.5,3f8.2,a)", h(1), h(2), h(3), m.Average,
                                 m.Sigma, 1, q, 0.0f, 0.0f, 0.0f, Dubious_Text(m.Dubious)));
    }
}

// Writes the lines in the format held in State.File_Format, extended by the dubious text.
// Wavelength, two-theta, absorption and Tbar are those of the group's first observation, and the
// indices are not moved to the asymmetric unit.
void Write_Sxd() {
    for (const Merged_Reflection& m : State.Merged.Rows) {
        const Observation& g = State.Obs(m.First);
        const IVec3 h = Rounded_Int(g.H);
        Int_Line(rt::Format_Text(Sxd_Format(), h(1), h(2), h(3), m.Average, m.Sigma, g.Cod,
                                 g.Lambda, g.Twotheta, g.Absorpt, g.Tbar, Dubious_Text(m.Dubious)));
    }
}

void Write_Single_Crystal() {
    for (const Merged_Reflection& m : State.Merged.Rows) {
        const Observation& g = State.Obs(m.First);
        // Unlike the twinned, flipping-ratio and code 7 lists, this one gives the representative
        // of the group, so the indices can differ from those of the observation whose angles stand
        // on the same line.
        const IVec3 h = Output_Indices(Rounded_Int(g.H));
        Int_Line(rt::Format_Text("(3i4,2F14.4,i5,4f8.2,a)", h(1), h(2), h(3), m.Average, m.Sigma, 1,
                                 g.Angle[0], g.Angle[1], g.Angle[2], g.Angle[3],
                                 Dubious_Text(m.Dubious)));
    }
}

// Writes amplitudes with multiplicities. It puts its own two heading lines, which is why
// Write_Int_File returns before Header_Lines.
void Write_Powder() {
    const Reduction_Settings& s = State.Settings;
    Int_Line(s.Title);
    Int_Line("Intensities to be read from Marlinde JBT=-3, IRF=2");
    for (const Merged_Reflection& m : State.Merged.Rows) {
        const Observation& g = State.Obs(m.First);
        const IVec3 h = Output_Indices(Rounded_Int(g.H));
        const int p = quarnel::Calc_Reflection_Multiplicity(h, State.Spg, s.Friedel);
        const float f = std::sqrt(m.Average);
        // The sigma follows from the square root, sigma(F) = sigma(I) / (2F). An average of 400
        // with sigma 10 gives F = 20 and 0.5 * 10 / 20 = 0.25.
        Int_Line(rt::Format_Text("(3i4,i6,2f14.4)", h(1), h(2), h(3), p, f, 0.5f * m.Sigma / f));
    }
}

}  // namespace

// Besides writing the head it changes the state: the observations are scaled, and the propagation
// vector is transformed. It must therefore run once, and before Reduce_Observations; a second call
// would scale and transform again.
void Write_Listing_Head() {
    Reduction_Settings& s = State.Settings;
    Listing("       ===============================");
    Listing("       DATA REDUCTION PROGRAM: redumo");
    Listing("       ===============================");
    Listing("          Marlinde Suite, version of 30-5-2006");
    Listing("       ");
    Listing(s.Control_File_Mode
                ? " Control file: " + std::string(quarnel::Trimmed(s.Control_File_Name))
                : " Control file: interactive");
    Listing(" Input   file: " + std::string(quarnel::Trimmed(s.Input_File_Name)));
    Listing(" Output  file: " + State.Out_Name);
    Listing(" Reflex  file: " + State.Int_Name);
    Listing(" Reject  file: " + State.Rej_Name);
    Listing("");
    for (const std::string& warning : State.Unread_Lines) Listing(warning);
    if (!State.Unread_Lines.empty()) Listing("");
    Listing("");
    Format_Lines();
    Listing(" => Number of reflections read: " + rt::Format_Text("(i6)", State.Obs.N));
    // The intensities are scaled here, before the listing says so, and Apply_Scale does nothing
    // when no scale was given.
    Apply_Scale();
    if (s.Scale_Given)
        Listing(" => A scale factor " + rt::Format_Text("(f8.4)", s.Scale) +
                " has been applied to intensities and sigmas ");
    if (s.Satellites_Read) Both(" => hkl indices will be treated as real numbers ");
    if (s.K_Given)
        Listing(" => Input propagation vector: " +
                rt::Format_Text("(3f8.4)", s.K(1), s.K(2), s.K(3)));
    // The two messages announce the choice made in Average_Group: the propagated error, or the
    // larger of the mean sigma and the experimental spread.
    if (s.Statistics)
        Both(
            " => Statistical errors are considered for sigmas of average intensities "
            "(propagation error formula)");
    else
        Both(
            " => Statistics is NOT considered for sigmas of average intensities: exp. variance "
            "weighted with 1/sigmas^2");
    if (s.T_Given) {
        Listing(" => Input indices trasformed with matrix: ");
        const char* head[3] = {"         (Hnew)     (", "         (Knew)  =  (",
                               "         (Lnew)     ("};
        const char* tail[3] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
        for (int i = 1; i <= 3; ++i)
            Listing(head[i - 1] + rt::Format_Text("(3f7.2)", s.T(i, 1), s.T(i, 2), s.T(i, 3)) +
                    tail[i - 1]);
        if (s.K_Given) {
            // The vector follows the indices into the new basis and replaces the one in the
            // settings. The input vector is already printed above; later readers of Settings.K see
            // the transformed one.
            s.K = Mat_Vec(s.T, s.K);
            Listing(" => Transformed propagation vector: " +
                    rt::Format_Text("(3f8.4)", s.K(1), s.K(2), s.K(3)));
        }
    }
}

// Writes the column titles for the lines that Reduce_Observations prints as it goes, so it has to
// be called before it. The titles follow the field widths of Write_Member_Line and
// Write_Summary_Line.
void Write_Detail_Heading() {
    const Reduction_Settings& s = State.Settings;
    Listing("");
    if (s.T_Given) {
        Listing("    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE");
        // The rule is as long as the heading, 74 characters here and 69 below, so a new wording
        // needs a new count.
        Listing("    " + std::string(74, '='));
    } else {
        Listing("    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
        Listing("    " + std::string(69, '='));
    }
    Listing("");
    if (s.K_Given)
        Listing(
            "  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k"
            "   l   iv       Numor    2Theta");
    else
        Listing(
            "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    "
            "2Theta");
}

// Picks the variant of the file from the settings. The merged table must be complete, since the
// writers only read it.
void Write_Int_File() {
    const Reduction_Settings& s = State.Settings;
    if (s.Powder) {
        Write_Powder();
        return;
    }
    Header_Lines();
    // The order of the tests decides when several options are set: a propagation vector wins over
    // twinning, and twinning over the format code. Domain averaging has no effect without a
    // propagation vector.
    if (s.K_Given && s.Domain_Average)
        Write_Domain_Averaged();
    else if (s.K_Given)
        Write_Satellites();
    else if (s.Twin)
        Write_Twinned();
    else if (s.Format_Code == 8)
        Write_Flipping_Ratios();
    else if (s.Format_Code == 7)
        Write_Sxd();
    else
        Write_Single_Crystal();
}

// Prints the figures of the reduction in the listing and on the console. It needs the results of
// Compute_Statistics and, for a twinned crystal, those stored by Write_Twinned, so it belongs
// after Write_Int_File.
void Write_Summary() {
    const Reduction_Statistics& st = State.Stats;
    const std::string lines[8] = {
        " => Number of reflections read               : " + rt::Format_Text("(i10)", State.Obs.N),
        " => Number of valid independent   reflections: " +
            rt::Format_Text("(i10)", State.Merged.M),
        " => Number of obs. with equival.  reflections: " + rt::Format_Text("(i10)", st.N_Eqv),
        " => Number of rejected (absences) reflections: " + rt::Format_Text("(i10)", st.N_Rejected),
        " => R-internal for equivalent reflections (%): " +
            rt::Format_Text_Whole("(f10.2)", st.R_Internal),
        " => R-weighted for equivalent reflections (%): " +
            rt::Format_Text_Whole("(f10.2)", st.R_Weighted),
        " => Average Intensity of reflections         : " +
            rt::Format_Text_Whole("(f10.2)", st.Average_Intensity),
        " => Average sigma for equivalent reflections : " +
            rt::Format_Text_Whole("(f10.2)", st.Average_Sigma)};
    Listing("");
    for (const std::string& l : lines) Listing(l);
    Console_Line("");
    for (const std::string& l : lines) Console_Line(l);
    if (State.Settings.Twin) {
        Both(" => Number of domain rejected reflections    : " +
             rt::Format_Text("(i10)", st.N_Domain_Rejected));
        Both(" => Average intensity of domain rejected ref.: " +
             rt::Format_Text_Whole("(f10.2)", st.Domain_Rejected_Average));
    }
}

}  // namespace redumo
