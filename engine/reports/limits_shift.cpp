/*
 * Moves refined values under parameter limits, then prints which limits were reached. The first
 * function fills JPOUT from index 1 up to count, and the second reads the same entries back, using
 * the sign to pick the limit. IANA and SHF carry the first slot's result over to later slots.
 */
#include "engine/reports/limits_shift.h"

#include <cstdlib>

#include "engine/io/listing_fields.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

void Apply_Limited_Shift(float& value, float shift, float multiplier, int n, int& count) {
    auto& pa = Parameter_Arrays;
    if (pa.NUMPAR(n) == 0) {
        value += shift;
        return;
    }
    // SHF keeps the shift of the parameter itself (the first slot's multiplier taken out), so
    // that a later slot moves by its own multiplier only.
    if (pa.IANA(n) == 1) {
        value += pa.SHF(n) * multiplier;
        return;
    }
    pa.IANA(n) = 1;
    const float moved = value + shift;
    float applied = shift;
    if (pa.VLIM1(n) > moved) {
        pa.JPOUT(++count) = -n;
        applied = pa.VLIM1(n) - value;
        value = pa.VLIM1(n);
    } else if (moved > pa.VLIM2(n)) {
        pa.JPOUT(++count) = n;
        applied = pa.VLIM2(n) - value;
        value = pa.VLIM2(n);
    } else {
        value = moved;
    }
    // Dividing by the multiplier gives the shift of the parameter alone. With value 0.9, shift
    // 0.4, multiplier 2 and upper limit 1.0, applied is 0.1 and SHF is 0.05, so a later slot with
    // multiplier -1 moves by -0.05.
    pa.SHF(n) = multiplier != 0.0f ? applied / multiplier : 0.0f;
}

void Report_Out_Of_Limits(bool final, int count, int /*nfit*/) {
    const char* head = " => WARNING!! the following parameters have gone out of limits!";
    Write_Listing(7, "(/,a,/)", head);
    if (final) Write_Listing(8, "(/,a,/)", head);
    auto& pa = Parameter_Arrays;
    for (int k = 1; k <= count; ++k) {
        const int n = std::abs(pa.JPOUT(k));
        const float limit = pa.JPOUT(k) > 0 ? pa.VLIM2(n) : pa.VLIM1(n);
        if (final)
            Write_Listing(8, "(a,i3,a,f10.4)", "  -> Parameter no.: ", n, " Fixed to: ", limit);
        Write_Listing(7, "(a,i3,a,f10.4)", "  -> Parameter no.: ", n, " Fixed to: ", limit);
    }
    Write_Listing(7, "(a)", " ");
    if (final) Write_Listing(8, "(a)", " ");
}

}  // namespace engine
