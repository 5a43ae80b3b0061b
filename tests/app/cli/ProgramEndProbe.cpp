// Preloaded into the program by its tests. As the program ends, writes to the file VLT_PROBE_OUT
// names what the program holds open ("fd <target>" a line) and the environment of a program it
// starts ("env <NAME=value>" a line). That program runs without the probe.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

struct ProgramEndProbe {
  ~ProgramEndProbe()
  {
    const char* out = std::getenv("VLT_PROBE_OUT");
    if(!out)
      return;
    std::ofstream file(out);
    std::error_code error;
    for(const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
      file << "fd " << std::filesystem::read_symlink(fd.path(), error).string() << "\n";
    unsetenv("VLT_PROBE_OUT");
    unsetenv("LD_PRELOAD");
    if(FILE* child = popen("env", "r")) {
      char line[4096];
      while(std::fgets(line, sizeof line, child))
        file << "env " << line;
      pclose(child);
    }
  }
} probe;

}
