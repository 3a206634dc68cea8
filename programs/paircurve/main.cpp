// paircurve [code]: the pair distribution function G(r) of the first phase of a QKF job.
#include <string>
#include <vector>

#include "pdf_model.h"

int main(int argc, char** argv) {
    return paircurve::Main_PDF_Calculator(std::vector<std::string>(argv + 1, argv + argc));
}
