/*
 * Keeps the configuration record, built on first call and never replaced.
 */
#include "base/tvsk_setup.h"

namespace tervisk {

Workbench_Setup& Setup() {
    static Workbench_Setup s;
    return s;
}

}  // namespace tervisk
