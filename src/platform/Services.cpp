/*
 * Holds one process-wide copy of the services, replaced whole by Install.
 */
#include "platform/Services.h"

namespace platform {

namespace {
Services installed;
}

const Services& Current() { return installed; }

void Install(const Services& services) { installed = services; }

}  // namespace platform
