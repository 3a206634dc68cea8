/*
 * Turns the faults and notices that a pattern reader reports into the engine's messages.
 * Stop_On_Failure first handles the faults that need a stop or report of their own, then has
 * stop_of put the rest into a Stop record, prints that record around the line that names the data
 * file, and throws Run_Stop. Warn_Of_Reading builds a single text and returns, so the run goes on.
 * The name of the data file is asked from the data unit when a message is made, not taken from the
 * fault.
 */
#include "engine/data/pattern_messages.h"

#include <charconv>
#include <string>
#include <vector>

#include "engine/data/pattern_common.h"
#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_numbers.h"

namespace engine::pattern_io {

namespace {

namespace rt = quarnel::runtime;
using Fault = quarnel::Pattern_Fault;
using Values = quarnel::Pattern_Values;

// The words open a note, as in " => Cells: 396 of 400 values read", hence the capital letters. The
// switch has no default, so a compiler can point out an enumerator that is added without a name.
std::string values_name(Values values) {
    switch (values) {
        case Values::Intensities:
            return "Intensities";
        case Values::Standard_Deviations:
            return "Standard deviations";
        case Values::Counter_Pairs:
            return "Counter and count pairs";
        case Values::Time_Count_Pairs:
            return "Time and count pairs";
        case Values::Triplets:
            return "Triplets";
        case Values::Cells:
            return "Cells";
    }
    // Reached only by a value outside the enumerators above; the note then has no name before its
    // colon.
    return {};
}

// A position as the shortest text that reads back to it.
std::string shortest(float v) {
    // The shortest form of a float takes about 15 characters at most, sign and exponent included,
    // so 32 are enough and the error code of to_chars needs no check. A position read as 10.02 is
    // shown as 10.02, not as 10.0200005.
    char buf[32];
    const auto e = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, e.ptr);
}

// The tag by which the engine names an XRDML element.
std::string xrdml_tag(std::string_view name) {
    // These two elements are shown with the attribute that tells them apart in the file; another
    // name just gets its brackets, so startPosition becomes <startPosition>.
    if (name == "positions") return "<positions axis=\"2Theta\">";
    if (name == "intensities") return "<intensities unit=\"counts\">";
    return "<" + std::string(name) + ">";
}

// A stop: lines before the data file and the line, the data file and the line, lines after
// them, and the text the run ends with.
struct Stop {
    // Written first, in the order they were added, above the line that names the data file.
    std::vector<std::string> notes;
    // Cleared only for an interruption, which has no bad record to point at.
    bool at_line = true;
    std::vector<std::string> details;
    // Goes both to Show_Stop_Warning and into the Run_Stop exception, so it must make sense
    // without the notes.
    std::string text;
};

// The stop at the line of a record (its number beyond the range of reals said first), with a
// note before it when one is given.
Stop at_record(const quarnel::Pattern_Read_Failure& f, std::string text, std::string note = {}) {
    Stop s;
    if (!note.empty()) s.notes.push_back(std::move(note));
    // The flag can come with another fault, and the note then tells the likely cause. When the
    // stop's own text is already this sentence, the test keeps it from being printed twice.
    if (f.beyond_range && text != Beyond_Range_Text) s.notes.emplace_back(Beyond_Range_Text);
    s.text = std::move(text);
    return s;
}

// The stop of a format whose message precedes the line.
Stop program_interrupted(std::string message) {
    Stop s;
    // The reason goes into the notes and so stands above the data line; the exception carries the
    // fixed text below, not the reason.
    s.notes.push_back(std::move(message));
    s.text = " Program interrupted";
    return s;
}

// Serves for notes and for stop texts alike, so both begin with the same words.
std::string gsas(std::string_view text) {
    return " => Error in the input GSAS-file: " + std::string(text);
}

// Chooses the wording for a fault. The fields of the failure change meaning with the fault: count
// may be the values expected, the number of a point, an item of the BANK line or a column, and
// read may be values found or points computed from a range. Check what a case prints before
// reusing its fields in another.
Stop stop_of(const quarnel::Pattern_Read_Failure& f) {
    const auto record = [&](std::string text) { return at_record(f, std::move(text)); };
    const std::string count = std::to_string(f.count);
    switch (f.fault) {
        case Fault::Short_Block:
            return at_record(f, std::string(Intensity_File_Error),
                             " => " + values_name(f.values) + ": " + std::to_string(f.read) +
                                 " of " + count + " values read");
        case Fault::Values_Left_Over:
            return at_record(f, std::string(Intensity_File_Error),
                             " => " + values_name(f.values) + ": values left over after the " +
                                 count + " values the block takes");
        case Fault::Beyond_Range:
            return record(std::string(Beyond_Range_Text));
        // Refusal_Text builds the sentence from the kind of refusal, the place and the refused
        // text; the blank in front matches the other messages.
        case Fault::Not_A_Number:
            return record(" " + quarnel::pattern_numbers::Refusal_Text(
                                    f.refused,
                                    quarnel::pattern_numbers::Place_In_File(
                                        f.line, rt::Unit_File_Name(Data_Unit)),
                                    f.text));
        // The only case that fills details, which are printed below the data line.
        case Fault::Unreadable_Free_Line: {
            Stop s = program_interrupted(" Error reading a profile DATA file:");
            s.details = f.details;
            return s;
        }
        case Fault::Value_Not_Number:
            return record(" => The value of " + f.word + " is not one number: " + f.text);
        // The word BANK is not the name of a step, so it is turned into a phrase; another word is
        // put in as it is.
        case Fault::Step_Not_Positive:
            return record(" => The step " + (f.word == "BANK" ? "of the BANK line" : f.word) +
                          " must be positive");
        case Fault::Range_With_Commas:
            return record(
                " => THMIN, STEP, THMAX of the range line are written with decimal commas");
        case Fault::Count_Differs_From_Range:
            // Here read holds the points the range gives, not values taken from the file: with
            // count 1000 and read 1001 the note sets NPTS 1000 against 1001 points.
            return at_record(f, std::string(Intensity_File_Error),
                             " => NPTS of the parameter line is " + count +
                                 ", the range THMIN, STEP, THMAX gives " + std::to_string(f.read) +
                                 " points");
        case Fault::No_Range_Line:
            return record(" => End of the data file before its range line");
        case Fault::Negative_Counters:
            return record(" => A negative number of counters in the data file");
        case Fault::Zero_Time:
            return at_record(f, " Zero time in *.DAT ",
                             " => The counting time of point " + count + " is zero");
        case Fault::Unknown_Date_Code:
            return record("     When was this data taken. OCT85,FEB86 or AUG86 ?");
        case Fault::End_Before_Range:
            return record(" End of file *.DAT ");
        case Fault::Unreadable_Bank_Line:
            return record(" => The BANK line of the data file cannot be read");
        case Fault::No_Bank_Line:
            return record(gsas("BANK not found!"));
        case Fault::Bank_Item_Not_Integer:
            return record(gsas("item " + count + " of the BANK line is not an integer"));
        case Fault::Bank_Item_Not_Number:
            return record(gsas("item " + count + " of the BANK line is not a number"));
        case Fault::Bank_Without_Points:
            return record(gsas("the BANK line gives no points"));
        case Fault::Bank_Step_Not_Positive:
            return record(gsas("the step (item 6) of the BANK line must be positive"));
        case Fault::Binning_Not_Read: {
            // The type is trimmed so that blanks around it cannot defeat the comparisons below. A
            // type other than STD and ESD gets the ALT wording.
            const std::string_view type = quarnel::Trimmed(f.text);
            const std::string text =
                type == "STD"   ? " => Only BINTYP=CONST is allowed for standard data"
                : type == "ESD" ? " => Only BINTYP=CONST is allowed for ESD data"
                                : " => Only BINTYP=RALF or CONST is allowed for ALT data";
            return at_record(f, text,
                             gsas("BINTYP " + f.word + " with DATTYP " + f.text + " is not read"));
        }
        case Fault::Bank_Records_Short:
            return record(gsas("the data records hold " + std::to_string(f.read) + " of the " +
                               count + " points of the BANK line"));
        case Fault::Negative_Counter_Number:
            return record(gsas("negative counter number at point " + count));
        case Fault::Ralf_Bank_Too_Short:
            return record(gsas("a RALF bank needs two points at least"));
        case Fault::Ralf_Positions_Not_Increasing:
            return record(gsas("RALF positions do not increase at point " + count));
        case Fault::No_Point_In_Window:
            return record(
                gsas("no point lies within the time-of-flight range of the resolution file"));
        case Fault::Unknown_Data_Type:
            return record(gsas("unknown DATTYP " + f.word));
        case Fault::Unreadable_UXD_Record:
            return record(" Error on Socabim UXD Intensity file, check your instr parameter! ");
        case Fault::Count_Not_Whole:
            return record(" => The value of _STEPCOUNT is not a whole number");
        // The same end of file is worded in two ways: here the reason precedes the data line and
        // the run ends with the fixed text, while Export_Block_Ends_Early makes the reason itself
        // the final text.
        case Fault::Export_Ends_Early:
            return program_interrupted(" Error reading a profile " + f.word +
                                       "-DATA file: end of file!");
        case Fault::Unreadable_Export_Line:
            return record(" Error reading a profile " + f.word +
                          "-DATA file: a data line cannot be read");
        case Fault::Export_Block_Ends_Early:
            return record(" Error reading a profile " + f.word + "-DATA file: end of file!");
        case Fault::Unreadable_Angle_Range:
            return record(" Error reading a profile CSV-DATA file: data angle range");
        case Fault::Element_Not_Found:
            return program_interrupted(" Error reading a profile XRDML-DATA file: " +
                                       xrdml_tag(f.word) + " string not found!");
        case Fault::Element_Not_Number: {
            const std::string tag = xrdml_tag(f.word);
            // For the two end positions the refused text is quoted; for other elements only the
            // tag is named.
            const bool position = f.word == "startPosition" || f.word == "endPosition";
            return program_interrupted(
                " Error reading a profile XRDML-DATA file: " +
                (position ? "the value of " + tag + " is not one number: " + f.text
                          : tag + " is not one number"));
        }
        case Fault::Unreadable_Intensities:
            return program_interrupted(
                " Error reading a profile XRDML-DATA file: error reading the intensities");
        case Fault::Unreadable_Keyword_Value:
            return record(" => A keyword value of the time-of-flight file cannot be read");
        case Fault::No_First_Bank_Line:
            return record(" => The time-of-flight file ends before its first BANK line");
        case Fault::Ralf_Times_Not_Increasing:
            return record(" => RALF binning needs increasing times of flight");
        case Fault::Empty_File:
            return record(" => End of the X,Y,sigma file before its first line");
        case Fault::End_Within_Heading:
            return record(" => End of the X,Y,sigma file within its heading");
        case Fault::End_Within_Comments:
            return record(" => End of the X,Y,sigma file within its six comment lines");
        case Fault::End_Before_Data:
            return record(" => End of the X,Y,sigma file before its first data line");
        case Fault::Unreadable_Temperature_Line:
            return record(" => The TEMP line of the X,Y,sigma file cannot be read");
        case Fault::Decimal_Commas:
            return record(" => Numbers of the X,Y,sigma file are written with decimal commas");
        case Fault::Too_Few_Numbers:
            return record(" => A line of the X,Y,sigma file holds fewer than two numbers");
        // Both positions are shown, for example "10.02 after 10.04". The hint is added when the
        // reader set commas, since a decimal comma taken as a separator splits one number into
        // two.
        case Fault::Positions_Not_Increasing:
            return record(" => Positions of the X,Y,sigma file do not increase: " + shortest(f.x) +
                          " after " + shortest(f.previous) +
                          (f.commas ? " (decimal commas?)" : ""));
        case Fault::Resampling_Not_Increasing:
            return record(" => X,Y,sigma data to re-sample need increasing X values");
        case Fault::Too_Many_Points:
            return record(" Too many points ");
        case Fault::Value_Beyond_Columns:
            return record(" => The value " + f.word + " stands past column " + count +
                          ", where the fields of its record end");
        // A new fault without a case of its own also ends here, with the generic text and no word
        // about its cause.
        default:
            // A record that cannot be read (and what only the pattern module's reading meets).
            return record(std::string(Intensity_File_Error));
    }
}

}  // namespace

// Works in two steps: the first switch does what must come before the common stop, or ends the run
// itself, and the rest prints and throws. The pattern number serves only the stop for missing
// counts.
void Stop_On_Failure(int n, const quarnel::Pattern_Read_Failure& f) {
    switch (f.fault) {
        // Check_Interrupt gets the first chance to end the run. If it returns, the stop below has
        // an empty text and names no data line.
        case Fault::Interrupted:
            Check_Interrupt();
            break;
        // Needs no break, because Stop_Without_Counts does not return; the same holds for
        // Stop_At_Pattern_Lines in the next case.
        case Fault::No_Counts:
            Stop_Without_Counts(n);
        case Fault::Zero_Sigmas:
            // Standard deviations of zero give no weights; taking the counts as variances, as
            // for a file of two columns, would refine against errors the file does not claim.
            Stop_At_Pattern_Lines(
                " => Every standard deviation of the X,Y,sigma file is zero: its points cannot "
                "be weighted");
        // Check_Point_Count reports and stops only when the count exceeds Point_Capacity(). For a
        // smaller count control comes back, and stop_of supplies " Too many points " for the
        // common stop.
        case Fault::Too_Many_Points:
            Check_Point_Count(f.count);
            break;
        // Puts the question on the listing as well; stop_of gives the same text again for the stop
        // itself.
        case Fault::Unknown_Date_Code:
            List("     When was this data taken. OCT85,FEB86 or AUG86 ?");
            break;
        default:
            break;
    }
    Stop s;
    if (f.fault == Fault::Interrupted) {
        s.at_line = false;
    } else {
        s = stop_of(f);
    }
    // The order of output is fixed here: notes, data file and line, details, final text. The
    // wording of the cases relies on it, since a note has to read as the reason for what follows.
    for (const std::string& note : s.notes) Write_Message(note);
    // The line of the fault is passed on, because the default would name the line last read, which
    // may be a later one.
    if (s.at_line) Name_Data_Line(f.line);
    for (const std::string& line : s.details) Write_Message(line);
    Show_Stop_Warning(s.text, 1);
    // This throw keeps the [[noreturn]] promise even if Show_Stop_Warning comes back.
    throw Run_Stop(std::string(quarnel::Trimmed(s.text)));
}

// Builds the text from the fields of the notice; as with faults, count means records, intensities
// or scans depending on the case.
void Warn_Of_Reading(const quarnel::Pattern_Warning& w) {
    using Notice = quarnel::Pattern_Notice;
    const std::string count = std::to_string(w.count);
    std::string text;
    switch (w.notice) {
        case Notice::Records_Beyond_Bank:
            // Only the verb phrase follows the number: a count of 1 gives "1 record follows the
            // 2000 points", a count of 3 "3 records follow".
            text = " => GSAS data: " + count +
                   (w.count == 1 ? " record follows" : " records follow") + " the " +
                   std::to_string(w.expected) +
                   " points of the BANK line; only those points are read";
            break;
        case Notice::Data_End_Early:
            text = " => UXD data end at line " + std::to_string(w.line) + ": " + count +
                   " intensities read";
            // A negative expected means that no _STEPCOUNT was declared. Zero is a declared value
            // and is shown.
            if (w.expected >= 0) text += ", _STEPCOUNT=" + std::to_string(w.expected) + " declared";
            // Line numbers start at 1, so zero in at stands for no further range.
            if (w.at > 0)
                text += "; a further range begins at line " + std::to_string(w.at) +
                        " and is not part of this pattern";
            break;
        case Notice::Count_Differs_From_Declared:
            text = " => UXD data: " + count +
                   " intensities read, _STEPCOUNT=" + std::to_string(w.expected) + " declared";
            break;
        case Notice::Last_Line_Dropped:
            text = " => The last line of the X,Y,sigma file holds one number only: it is dropped";
            break;
        case Notice::Several_Scans:
            text = " => The XRDML file holds " + count + " scans: the first is read";
            break;
    }
    Warn_At_Data_Line(text, w.line);
}

}  // namespace engine::pattern_io
