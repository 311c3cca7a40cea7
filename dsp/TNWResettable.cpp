#include "dsp/TNWResettable.h"

#include <algorithm>

void TNWResetter::add(TNWResettable* block) { list.push_back(block); }

void TNWResetter::remove(TNWResettable* block) noexcept
{
    const auto it = std::find(list.begin(), list.end(), block);
    if (it != list.end())
        list.erase(it);
}

void TNWResetter::resetAll()
{
    // By index: a block's reset may not register or remove blocks, but indexing keeps a mistake
    // from walking a reallocated list.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->reset();
}

TNWResettable::TNWResettable(std::shared_ptr<TNWResetter> const& registry_) : registry(registry_)
{
    if (registry_)
        registry_->add(this);
}

TNWResettable::~TNWResettable()
{
    if (const auto r = registry.lock())
        r->remove(this);
}

void TNWResettable::reset()
{
    if (members)
        members->resetAll();
}

TNWAudioBase::TNWAudioBase(TNWAudioConfig const& config)
    : TNWResettable(config.resetter),
      blockSize(config.blockSize),
      sampleRate(config.sampleRate)
{
}

TNWAudioBaseM::TNWAudioBaseM(TNWAudioConfig const& config) : TNWAudioBase(config), numChannels(config.numChannels) {}
