#include "engine/support/open_run_file_stand_in.h"
