// The host's default factory, apart from the host itself, so that a test that builds the host
// around a DSP double does not need the product chain.
#include "product/dsp/TNW0002DSP.h"
#include "product/dsp/TNWPublicDSP.h"

TNWPublicDSP::DSPFactory TNWPublicDSP::productFactory()
{
    return {[](TNWAbstractDSP::HostConfig const& config, unsigned int factor) -> std::shared_ptr<TNWAbstractDSP> {
                return std::make_shared<TNW0002DSP>(config, factor);
            },
            [](TNWAbstractDSP::HostConfig const& config, unsigned int factor) {
                return TNW0002DSP::latencyFor(config, factor);
            }};
}
