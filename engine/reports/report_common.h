#pragma once
// What the parameter reports of a cycle share: the update of one refined value from the cycle's
// solution, and the standard deviation taken from the inverted normal matrix.

#include <vector>

namespace engine {

// The shift and the standard deviation of one refined value in this cycle.
struct Report_Update {
    float shift = 0.0f;
    float sigma = 0.0f;
};

// Whether n is one of the refined parameters (1 to their number, within the normal matrix).
bool Report_Refined(int n);

// Standard deviation of parameter n times |m| from the diagonal of the inverted normal matrix.
// A negative diagonal (an inverse that is not positive definite) gives a negative figure: the
// sign tells the writers that the variance is not positive, and they write the deviation as not
// available (Deviation, engine/io/listing_fields.h); none is ever shown negative. Parameters
// outside 1 to the number of refined parameters give 0.
float Report_Sigma(int n, float m);

// The update of one refined value (parameter n, multiplier m, relaxation factor `relax`): shift =
// relax m VX(n), through the parameter's limits when the job has some, then the first store of
// this cycle under n into VALX, SVALX and DVX when m > 0. `stored` holds one flag per parameter
// number (index 0 unused). The standard deviation is that of |m| whatever the sign of m (a
// magnetic-domain population with a negative multiplier too). n = 0 leaves the value and gives
// zeros.
Report_Update Update_Report_Value(float& value, float m, int n, float relax,
                                  std::vector<char>& stored, int& out_of_limits);

// The two halves of Update_Report_Value, for reports that reset a value between the shift and
// the store: the shift alone (nothing stored), and the first store of the cycle under n.
Report_Update Shift_Report_Value(float& value, float m, int n, float relax, int& out_of_limits);
void Store_Report_Value(int n, float m, float value, const Report_Update& u,
                        std::vector<char>& stored);

// Applies `shift` to a parameter that has limits (the limits module of the cycle report).
void Apply_Limited_Shift(float& value, float shift, float multiplier, int n, int& count);

}  // namespace engine
