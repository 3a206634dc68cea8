// paircurve's reader of its QKF job (Read_PDF_Input: the pattern and phase blocks, the
// structures and the super-cells) on whole job files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "pdf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_File("job.qkf", fuzz::Text(data, size));
    quarnel::runtime::Open_Unit(
        paircurve::Job.Report_Unit, "job_pdf.out",
        {quarnel::runtime::File_Status::Replace, quarnel::runtime::File_Action::Write});
    paircurve::Read_PDF_Input("job", "QKF");
    quarnel::runtime::Close_All_Units();
    return 0;
}
