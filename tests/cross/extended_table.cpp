// zelko-extended-table: prints one line for every case of
// tests/support/extended_cases.h, worked out with the game's own Extended
// (the x87 on x86-64, SoftExtended elsewhere). The line sets of two kinds of
// machine must be the same.
#include <cstdio>
#include <string>

#include "state/extended.h"
#include "support/extended_cases.h"

int main() {
    using namespace zelko_test;
    ForEachExtendedLine<Extended>(MakeExtendedCases(), [](const std::string& line) { std::puts(line.c_str()); });
    return 0;
}
