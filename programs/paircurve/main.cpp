// paircurve [code]: the pair distribution function G(r) of the first phase of a QKF job.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "pdf_model.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(paircurve::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(paircurve::Main_PDF_Calculator(args) == 0);
}
