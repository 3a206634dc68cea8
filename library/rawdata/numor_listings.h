// Listings of a numor held in memory: the short header listings and the full information
// listings (header values, sizes and counts), and the named value lists of an X52 numor. They
// only write, to the given unit or to standard output.
#pragma once

#include <optional>
#include <string>

#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"

namespace quarnel {

void Write_Powder_Numor_Header(const Powder_Numor_Record& record, std::optional<int> unit = {});
// `angl_units` is the 4-character angle-unit text of the current instrument.
void Write_Sxtal_Numor_Header(const Sxtal_Numor_Record& record, std::optional<int> unit = {},
                              const std::string& angl_units = "");

void Write_Powder_Numor_Listing(const Powder_Numor_Record& record, std::optional<int> unit = {});
void Write_Sxtal_Numor_Listing(const Sxtal_Numor_Record& record, std::optional<int> unit = {},
                               const std::string& angl_units = "");
void Write_Numor_Lists(const Numor_Lists_Record& record, std::optional<int> unit = {});

}  // namespace quarnel
