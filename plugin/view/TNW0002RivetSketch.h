// TNW0002RivetSketch: the product's live view. It creates the five displays (the gain-reduction box
// in the meter column, the input and output level bars over the two gain controls, the sidechain LED
// and the digital-reference pointer under its slider in the advanced pane), places them through
// their element ids, and, given the DSP's meter registry, connects each display to the meter of the
// same number with a fresh store of records sized for the audio configuration.
//
// Threads: built and destroyed on the render thread under the sketch component's recursive mutex,
// while the registry is closed (the component detaches it before and opens it after).
#pragma once

#include "dsp/MeterMessaging.h"

#include "framework/sketch/RivetSketchAbstract.h"
#include "framework/sketch/RvSketchAudioParams.h"
#include "framework/sketch/TNWGRHistory.h"
#include "framework/sketch/TNWLevelIndicator.h"
#include "framework/sketch/TNWLevelMeter.h"

#include <memory>

namespace juce
{

class TNW0002RivetSketch : public RivetSketchAbstract
{
public:
    /// `messaging` may be null: then no display is connected and all stay at rest.
    TNW0002RivetSketch(CanvasSettings settings, const RvSketchAudioParams& audioParams, MeterMessaging* messaging);
    ~TNW0002RivetSketch() override;

    /// The constructor as the editor window's live view maker (RivetAudioProcessorEditor::setSketchFactory).
    static std::unique_ptr<RivetSketchAbstract> make(CanvasSettings settings, const RvSketchAudioParams& audioParams,
                                                     MeterMessaging* messaging);

    std::shared_ptr<TNWGRHistory> grHistory;
    std::shared_ptr<TNWLevelMeter> inputMeter;
    std::shared_ptr<TNWLevelMeter> outputMeter;
    std::shared_ptr<TNWLEDMeter> sidechainLed;
    std::shared_ptr<TNWLevelIndicator> referenceIndicator;

private:
    /// A meter whose records are audio blocks of the main input's channels and block size.
    static void registerMeterConsumer(MeterMessaging& messaging, uint32_t meter, MeterMessaging::Consumer consumer,
                                      const RvSketchAudioParams& audioParams);
    /// Binds the element's `update` to its shared pointer (the registration keeps it alive).
    template <typename Element, typename Result>
    static MeterMessaging::Consumer bindConsumer(Result (Element::*update)(const MeterData&),
                                                 std::shared_ptr<Element> element)
    {
        return [update, element](const MeterData& record) { ((*element).*update)(record); };
    }
};

} // namespace juce
