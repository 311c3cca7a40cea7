// The keyboard-focus ring record: where and how the editor's focus-ring overlay outlines the element
// that holds the keyboard focus. Every focusable element (the controls, the range control, the sketch
// view) carries one through the RivetFocusRing mix-in, fills it in, and shares it with the overlay,
// which only places, animates and draws it.
//
// Threads: the owner writes its record on the message thread; the overlay copies it on the render
// thread after taking the shared pointer with the atomic shared-pointer operations. The record is a
// plain value.
#pragma once

#include <cstdint>
#include <memory>

namespace juce
{

class RivetFocusRing
{
public:
    struct Data
    {
        int32_t id = -1;                            ///< focus-ring id (a control's parameter index); -1 none
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f}; ///< r, g, b, a, each 0 to 1; drawn at 0.65 of a
        float dashOn = 4.0f;                        ///< dash length before scaling
        float dashOff = 3.0f;                       ///< gap length before scaling
        float margin = 3.0f;                        ///< how far outside the rectangle the outline lies
        bool visible = false;                       ///< draw the ring at all
        float x = 0.0f;                             ///< rectangle origin, in the element's coordinates
        float y = 0.0f;
        float cornerRadius = 0.0f; ///< radius of the rounded-rectangle shape
        float width = 0.0f;        ///< rectangle size
        float height = 0.0f;
        float strokeWidth = 2.0f; ///< outline width
        int32_t shape = 0;        ///< 0 rounded rectangle, 2 right bracket, 3 lines above and below, else a line
        /// Affine transform applied before drawing: scale x, shear x, translate x, shear y, scale y, translate y.
        float transform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

        /// Sets `colour` from an ARGB value (each byte over 255).
        void setColour(uint32_t argb)
        {
            colour[0] = float((argb >> 16) & 0xFF) / 255.0f;
            colour[1] = float((argb >> 8) & 0xFF) / 255.0f;
            colour[2] = float(argb & 0xFF) / 255.0f;
            colour[3] = float(argb >> 24) / 255.0f;
        }

        /// The no-ring record: id -1, colour 0, invisible, the defaults otherwise.
        static Data none() { return Data(); }

        /// A record with `ringId` and every other field at its default (colour 0, invisible).
        static Data withId(int32_t ringId)
        {
            Data d;
            d.id = ringId;
            return d;
        }

        /// Field by field: ints and the flag exactly, floats by floating-point equality (so a NaN field
        /// never compares equal), colour and transform element by element.
        friend bool operator==(const Data& a, const Data& b)
        {
            for (int i = 0; i < 4; ++i)
                if (!(a.colour[i] == b.colour[i]))
                    return false;
            for (int i = 0; i < 6; ++i)
                if (!(a.transform[i] == b.transform[i]))
                    return false;
            return a.id == b.id && a.dashOn == b.dashOn && a.dashOff == b.dashOff && a.margin == b.margin
                   && a.visible == b.visible && a.x == b.x && a.y == b.y && a.cornerRadius == b.cornerRadius
                   && a.width == b.width && a.height == b.height && a.strokeWidth == b.strokeWidth
                   && a.shape == b.shape;
        }
        friend bool operator!=(const Data& a, const Data& b) { return !(a == b); }
    };

    /// The element's record, made with its id (and the defaults) by the element's constructor.
    explicit RivetFocusRing(int32_t ringId) : focusRingData(std::make_shared<Data>(Data::withId(ringId))) {}
    virtual ~RivetFocusRing() = default;

    /// Shared with the editor's focus-ring overlay; never replaced.
    const std::shared_ptr<Data> focusRingData;
};

} // namespace juce
