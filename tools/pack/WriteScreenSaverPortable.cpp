// Writing a screen saver file with the standard library alone, for builds without POSIX
// (the Windows test build packs its fixtures with it). Written beside the output, then renamed
// over it, so a failed write never leaves a half file in its place.
#include <filesystem>
#include <fstream>
#include <random>

#include "ContainerSink.h"
#include "Pack.h"

namespace pack {

void WriteScreenSaver(const std::string& runtimePath, const Project& project,
                      const std::string& outPath) {
  std::error_code error;
  if (std::filesystem::equivalent(runtimePath, outPath, error))
    throw PackError("the output \"" + outPath + "\" is the runtime itself");
  if (!std::filesystem::is_regular_file(runtimePath, error))
    throw PackError("runtime \"" + runtimePath + "\" is not a regular file");

  std::ifstream in(runtimePath, std::ios::binary);
  if (!in) throw PackError(SysError("cannot open runtime", runtimePath));
  const std::string temp = outPath + "." + std::to_string(std::random_device{}());
  try {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw PackError(SysError("cannot create a file beside", outPath));
    std::uint64_t runtimeSize = 0;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      out.write(buffer, in.gcount());
      runtimeSize += static_cast<std::uint64_t>(in.gcount());
    }
    if (in.bad()) throw PackError(SysError("cannot read runtime", runtimePath));
    EmitContainer(project, runtimeSize, [&](const void* data, std::size_t size) {
      out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    });
    out.close();
    if (!out) throw PackError(SysError("cannot write", temp));
    std::filesystem::rename(temp, outPath);
  } catch (const std::filesystem::filesystem_error& e) {
    std::filesystem::remove(temp, error);
    throw PackError("cannot rename \"" + temp + "\" to \"" + outPath + "\": " + e.code().message());
  } catch (...) {
    std::filesystem::remove(temp, error);
    throw;
  }
}

}  // namespace pack
