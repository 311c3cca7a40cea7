// Waiting for the editor's render thread in the window tests: `n` more frames drawn, with the message
// loop running meanwhile, or ten seconds at most. The editor draws only when something changed, so
// the wait asks the context for the frames itself, as an expose of the window does.
#pragma once

#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"

inline bool waitForFramesDrawn(RivetAudioProcessorEditor& editor, int n)
{
    const int target = editorParts(editor).counts.framesDrawn.load() + n;
    MessageLoopPump::until(
        [&] {
            if (editorParts(editor).openGLContext.isAttached())
                editorParts(editor).openGLContext.triggerRepaint();
            return editorParts(editor).counts.framesDrawn.load() >= target;
        },
        10000);
    return editorParts(editor).counts.framesDrawn.load() >= target;
}
