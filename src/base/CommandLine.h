// The answer of every program to --help and --version, given before any window, folder,
// setting or keyring is touched: the usage text, or the name and the version compiled in.
#pragma once

#include <QString>

#include <optional>

namespace quillo {

// With "--help"/"-h" among the arguments, prints aUsage; with "--version"/"-V", prints
// "<aProgram> <version>"; either on standard output, and gives the exit code (0, or 2 when the
// output could not be written). None: neither was asked, the program goes on.
std::optional<int> AnswerInfoOption(int argc, char** argv, const char* aProgram,
                                    const QString& aUsage);

// The version compiled into the programs.
QString CompiledVersion();

}  // namespace quillo
