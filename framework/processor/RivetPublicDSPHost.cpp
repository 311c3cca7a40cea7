// The plug-in's DSP host until the product's host is wired in: none, so that preparation reports
// why and blocks pass through.
#include "RivetDSPHost.h"

#include <stdexcept>

std::shared_ptr<RivetDSPHost> makePublicDSPHost(const TNWAbstractDSP::HostConfig&, bool)
{
    throw std::runtime_error("The DSP host is not available in this build");
}
