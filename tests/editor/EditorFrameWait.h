// Waiting for the editor's render thread in the window tests: `n` more frames drawn, with the message
// loop running meanwhile (its timer asks for the frames), or ten seconds at most.
#pragma once

#include "RivetAudioProcessorEditor.h"

#include <MessageLoopPump.h>

inline bool waitForFramesDrawn(RivetAudioProcessorEditor& editor, int n)
{
    const int target = editor.counts.framesDrawn.load() + n;
    MessageLoopPump::until([&] { return editor.counts.framesDrawn.load() >= target; }, 10000);
    return editor.counts.framesDrawn.load() >= target;
}
