/*
 * Holds the one shared instance of the per-pattern tables.
 */
#include "engine/storage/pattern_block.h"

namespace engine {

// Static initializers in other files may run before this constructor.
Engine_Pattern_Block Pattern_Block;

}  // namespace engine
