// What differs between two states of the game, in words a maintainer can
// act on: the game state's fields by name, where video memory differs, the
// colours, the seed, the keyboard buffer and the mode.
#pragma once

#include <string>
#include <vector>

#include "record/state_hash.h"

namespace replay_tool {

// One line for each field or part that differs, `a` first; none when equal.
std::vector<std::string> DescribeDifferences(const record::StateSnapshot& a, const record::StateSnapshot& b);

}  // namespace replay_tool
