/*
 * Clears and sizes powder and single-crystal numor records, alone or in lists. The public routines
 * for both record types forward to two shared templates, which work because they touch only fields
 * that the two records have in common. The list template sizes the array and then passes each
 * element through the record template, so a listed record starts out exactly like a single one.
 */
#include "rawdata/numor_records.h"

namespace quarnel {

void Clear_Instrm_Data_Error() {
    Instrm_Data_Error_State.Clear();
}

namespace {

template <class Record>
void init_numor(Record& record, std::optional<int> n_rows, std::optional<int> n_counts,
                std::optional<int> n_frames) {
    record = Record{};
    record.n_angles = n_rows.value_or(0);
    record.n_counts = n_counts.value_or(0);
    record.n_frames = n_frames.value_or(0);
    // Without frames no matrix is allocated, yet n_angles and n_counts keep the sizes asked for.
    if (record.n_frames <= 0) return;
    if (record.n_angles > 0) record.frame_values.resize(record.n_angles, record.n_frames);
    if (record.n_counts > 0) record.counts.resize(record.n_counts, record.n_frames);
}

template <class List>
void create_list(int n, std::optional<int> n_counts, std::optional<int> n_rows,
                 std::optional<int> n_frames, List& list) {
    // Released before the size test, so that n <= 0 leaves an empty list instead of the old
    // records.
    list.release();
    if (n <= 0) return;
    list.resize(n);
    for (int i = 1; i <= n; ++i) init_numor(list(i), n_rows, n_counts, n_frames);
}

}  // namespace

void Init_Powder_Numor(Powder_Numor_Record& record, std::optional<int> n_rows,
                       std::optional<int> n_counts, std::optional<int> n_frames) {
    init_numor(record, n_rows, n_counts, n_frames);
}

void Init_Sxtal_Numor(Sxtal_Numor_Record& record, std::optional<int> n_rows,
                      std::optional<int> n_counts, std::optional<int> n_frames) {
    init_numor(record, n_rows, n_counts, n_frames);
}

void Create_Powder_Numor_List(int n, std::optional<int> n_counts, std::optional<int> n_rows,
                              std::optional<int> n_frames, Powder_Numor_List& list) {
    create_list(n, n_counts, n_rows, n_frames, list);
}

void Create_Sxtal_Numor_List(int n, std::optional<int> n_counts, std::optional<int> n_rows,
                             std::optional<int> n_frames, Sxtal_Numor_List& list) {
    create_list(n, n_counts, n_rows, n_frames, list);
}

}  // namespace quarnel
