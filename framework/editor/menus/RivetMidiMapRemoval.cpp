#include "framework/editor/menus/RivetMidiMapRemoval.h"

RivetMidiMap RivetMidiMapRemoval::clear(RivetAudioProcessor& processor, const std::vector<Key>& keys)
{
    RivetMidiMap map = processor.pluginState.getMidiMap();
    for (const Key& key : keys)
        map.erase(key);
    processor.pluginState.setMidiMap(map);
    pending = map;
    postPending(processor);
    return map;
}

bool RivetMidiMapRemoval::postPending(RivetAudioProcessor& processor)
{
    if (!pending)
        return true;
    // The copy travels inside the callable; swapping hands the audio side's old map back to it.
    auto handOver = [copy = *pending](RivetAudioProcessor* p) mutable { p->runner().swapMidiMap(copy); };
    if (!processor.audioThreadFifo.push(std::move(handOver)))
        return false;
    pending.reset();
    return true;
}
