#pragma once
// wredumo's job: the data-reduction control file (.red) held as one store, read from a file,
// shown in and taken back from the form's fields, and written. Nothing here needs a window.

#include <array>
#include <string>
#include <vector>

namespace wredumo {

using Matrix9 = std::array<double, 9>;  // row by row

struct Red_Form_State {
    std::string title, reflection_file, output_code, space_group;
    std::array<double, 6> cell{};
    bool cell_given = false;
    double wavelength = 0;
    bool wavelength_given = false;
    int format = 0;
    Matrix9 t{};
    bool t_given = false;
    bool friedel = true;
    double scale = 0;
    bool scale_given = false;
    bool powder = false;
    double epsilon = 0;
    bool epsilon_given = false;
    double warn = 0;
    std::array<double, 3> k{};
    bool k_given = false;
    bool domain_average = false;
    bool twin = false;
    std::string twin_name, twin_machine, twin_spg;
    int twin_type = 0;
    bool twin_spg_given = false;
    std::vector<Matrix9> domains;
    Matrix9 ub{}, ub_trf{};
    bool ub_given = false, ub_trf_given = false;
};

// The form's fields as texts, check boxes and choices.
struct Red_Form_Fields {
    std::string code, title, cell, space_group, wavelength, reflection_file, transformation,
        scale, k_vector, twin_name, twin_machine, twin_spg, ub, ub_trf;
    int format_item = 1;  // list item = format + 1
    int twin_type_item = 0;
    int domain_count = 0;
    std::vector<std::string> domain_cells;
    bool powder = false, friedel = true, average = false, twin = false;
};

// The control file a job was read from or last written as: its text as it stood and the store it
// gave. Empty (no text) for a job no file stands behind (New).
struct Red_File_Source {
    std::string text;
    Red_Form_State state;
};

// Reads the file into a fresh store; false with the message (the store then is not to be used).
// Read, the message names each line the reader took nothing from (empty where there is none).
// With `source`, the file's text and the store it gave are kept there.
bool Read_Red_File(const std::string& path, Red_Form_State& state, std::string& message,
                   Red_File_Source* source = nullptr);
// The file's text as the writer produces it, with the code on the OUTFIL line. A number the
// layout would cut is written with all its digits.
std::string Red_File_Text(const Red_Form_State& state, const std::string& code);
// The text a save writes: for a job read from a file, that file's lines with the job's changes
// put in (every line, comment and digit the user did not change kept, the code on the OUTFIL
// line); otherwise the writer's text.
std::string Red_Save_Text(const Red_File_Source& source, const Red_Form_State& state,
                          const std::string& code);
// Writes the save text whole (a scratch file renamed over the old one); false with the message.
// The file written becomes the source.
bool Write_Red_File(const std::string& path, const Red_Form_State& state, const std::string& code,
                    std::string& message, Red_File_Source* source = nullptr);

// The store shown in the fields (fields whose value is absent keep their text, as the form does).
void Put_Red_Form(const Red_Form_State& state, const std::string& code, Red_Form_Fields& fields);
// The fields taken back and checked: 0 when all is well, 1 (or -1 for the UB transformation)
// with the message of the first failing field. With the store the form was shown from, each
// number of a field still as the form showed it keeps that store's value whole.
int Get_Red_Form(const Red_Form_Fields& fields, Red_Form_State& state, std::string& code,
                 std::string& message, const Red_Form_State* shown = nullptr);

}  // namespace wredumo
