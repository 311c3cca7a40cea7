// One editor frame of a sketch on the current GL context, as the editor composites it: the frame's
// update (intake is the caller's), a cleared framebuffer with blending on, every element's backing
// record drawn on top, then the animation slot's advance.
#pragma once

#include "framework/sketch/RivetSketchAbstract.h"

#include <juce_opengl/juce_opengl.h>

#include <climits>

inline void compositeSketchFrame(juce::RivetSketchAbstract& sketch, const juce::SketchGLContextView& view,
                                 bool reinitialise)
{
    sketch.updateFrame(&view, 1.0f, reinitialise);
    juce::gl::glClearColor(0, 0, 0, 0);
    juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT);
    juce::gl::glEnable(juce::gl::GL_BLEND);
    sketch.drawElements(nullptr, INT32_MIN, INT32_MAX);
    sketch.animation.advance();
    sketch.forceRedraw = false;
}
