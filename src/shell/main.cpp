/*
 * Hands control to ZelkoMain, which never comes back.
 */
#include "shell/program.h"

int main() { ZelkoMain(); }
