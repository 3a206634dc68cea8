#include "engine/storage/fixed_block.h"

#include <algorithm>

namespace engine {

namespace {
// Created on first use, so blocks defined in any header can register while the program starts.
std::vector<Fixed_Block*>& block_registry() {
    static std::vector<Fixed_Block*> blocks;
    return blocks;
}
}  // namespace

const std::vector<Fixed_Block*>& Fixed_Blocks() {
    return block_registry();
}

Fixed_Block::Fixed_Block(std::string_view name) : name_(name) {
    block_registry().push_back(this);
}

Fixed_Member::Fixed_Member(Fixed_Block* block, std::string_view name, Reset_Step step)
    : block_(block), name_(name), step_(step) {
    block_->members_.push_back(this);
}

int Fixed_Member::dim_of(Dim_Role role) const {
    const auto it = std::find(roles_.begin(), roles_.end(), role);
    return it == roles_.end() ? 0 : static_cast<int>(it - roles_.begin()) + 1;
}

}  // namespace engine
