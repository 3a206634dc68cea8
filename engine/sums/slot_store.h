#pragma once
// The overlap slots of one kind of peak with their sensitivity entries. A reflection's peak
// routine keeps in its slot what every point of its window uses (the kind's Terms) and, beside
// it, one entry per profile-parameter coefficient that went into DERSTO: the parameter's number,
// the class that chooses the peak's sensitivity at a point, and the coefficient, so that
// parameters sharing a number each get their own sensitivity. The constant-wavelength paths
// (general and fast), time of flight and energy dispersive differ only in their Terms and in
// their rows of the one vocabulary of classes (peak_classes.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/slot_parameter.h"
#include "engine/sums/peak_classes.h"

namespace engine {

template <class Class>
struct Class_Entry {
    int number = 0;
    Class sens{};
    float coeff = 0.0f;
};

template <class Class, int Max_Entries>
struct Class_Entries {
    std::array<Class_Entry<Class>, Max_Entries> entry{};
};

// Slots 0 .. MaxOVERL of Terms (which hold `entries`, the count of their entries) and their
// entries, at most Max_Entries per slot. The class Unit (the intensity itself, which the point
// loop takes without an entry) is not kept.
template <class Terms, class Class, int Max_Entries>
class Slot_Store {
  public:
    using Entries = Class_Entries<Class, Max_Entries>;

    // Slot s, within 0 .. MaxOVERL; the slots are sized anew (and cleared) when MaxOVERL
    // changes.
    Terms& terms(int s) { return terms_[place(s)]; }
    Entries& entries(int s) { return entries_[place(s)]; }

    // The slots as they are now, for loops that have sized them with fit().
    Terms* terms_data() { return terms_.data(); }
    Entries* entries_data() { return entries_.data(); }
    int size() const { return static_cast<int>(terms_.size()); }
    void fit() {
        const std::size_t need = static_cast<std::size_t>(std::max(Dimensions.MaxOVERL, 1)) + 1;
        if (terms_.size() == need) return;
        terms_.assign(need, {});
        entries_.assign(need, {});
    }

    // Adds the coefficient of parameter `number` to DERIV and keeps it with its class in the
    // entries of st's slot; a parameter that is not refined (0 or beyond `refined`) takes
    // nothing.
    void add(Terms& st, int number, float coeff, Class sens, int refined) {
        if (number <= 0 || number > refined) return;
        Parameter_Arrays.DERIV(number) += coeff;
        if (!kept(sens) || st.entries >= Max_Entries) return;
        entries_[static_cast<std::size_t>(&st - terms_.data())]
            .entry[static_cast<std::size_t>(st.entries++)] = {number, sens, coeff};
    }

    static constexpr bool kept(Class sens) {
        if constexpr (Class::Has(Peak_Class::Unit))
            return sens != Class(Peak_Class::Unit);
        else
            return true;
    }

  private:
    std::size_t place(int s) {
        fit();
        return static_cast<std::size_t>(std::clamp(s, 0, size() - 1));
    }
    std::vector<Terms> terms_;
    std::vector<Entries> entries_;
};

// A peak routine's view of its slot: add(parameter, coeff, class) as Slot_Store::add, the
// coefficient (the derivative by the slot's value) times the slot's multiplier.
template <class Store, class Terms, class Class>
struct Slot_Coefficients {
    Store& store;
    Terms& st;
    int refined;
    void add(Slot_Parameter p, float coeff, Class sens) const {
        store.add(st, p.number, p.multiplier * coeff, sens, refined);
    }
};

}  // namespace engine
