// Runs a program to its end and captures what it wrote.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// What standard output of the child is connected to.
enum class Sink { File, Pipe, Terminal };

// "File", "Pipe" or "Terminal", for test names.
std::string_view name_of(Sink sink);
inline void PrintTo(Sink sink, std::ostream *os) { *os << name_of(sink); }

struct Outcome {
  std::string out;  // bytes written to standard output
  std::string err;  // bytes written to standard error
  int status = -1;  // as waitpid reports it
};

// Runs path with args (argv[0] is path). The child gets this process's
// environment with LD_LIBRARY_PATH replaced by library_path.
Outcome run(const std::string &path, const std::string &library_path,
            const std::vector<std::string> &args = {}, Sink sink = Sink::File);

// Standard output of a program found on PATH, run with this process's
// environment; argv[0] names it.
std::string output_of(const std::vector<std::string> &argv);

// Readable form of a wait status, for test messages.
std::string describe(int status);

}  // namespace test
