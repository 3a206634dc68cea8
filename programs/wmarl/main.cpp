#include "main_program.h"

int main(int argc, char** argv) {
    return wmarl::Run_Windowed_Main(argc, argv);
}
