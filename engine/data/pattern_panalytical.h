#pragma once
// PANalytical and Philips data files, chosen by the data file's extension under instrument
// code 13: JCP ("##" keyword records), UDF (comma-separated keyword records), Xcelerator CSV
// (keyword records and one angle,intensity line a point) and XRDML (a few XML tags).

namespace engine {

void Read_JCP_Data(int n);
void Read_UDF_Data(int n);
void Read_Xcelerator_CSV_Data(int n);
void Read_XRDML_Data(int n);

}  // namespace engine
