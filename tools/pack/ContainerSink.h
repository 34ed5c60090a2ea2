#pragma once
// The container as a stream of pieces, shared by the in-memory builder and the file writer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Pack.h"

namespace pack {

using Sink = std::function<void(const void* data, std::size_t size)>;

// Streams the container of `project` for a runtime of `runtimeSize` bytes into `sink`.
void EmitContainer(const Project& project, std::uint64_t runtimeSize, const Sink& sink);

// "what \"path\": reason" from errno.
std::string SysError(const std::string& what, const std::string& path);

}  // namespace pack
