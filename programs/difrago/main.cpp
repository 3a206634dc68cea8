// difrago: the powder-pattern calculator (see difrago_window.h).
#include "difrago_window.h"

int main(int argc, char** argv) {
    return difrago::Start_Powder_Calculator(argc, argv);
}
