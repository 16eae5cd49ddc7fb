// Replaying a corpus without libFuzzer, for the harnesses' stand-in mains.
#pragma once

#include <cstddef>

// Runs the harness once on every file named, or found in the folders named, in argv[1..];
// answers how many files it ran.
std::size_t reproducir_corpus(int argc, char** argv);
