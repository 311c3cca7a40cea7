/*
 * Builds five shared display elements, styles them and adds them to the base sketch, then hands
 * the meter registry a callback for each. A record published under a meter's id reaches that
 * callback, which calls `update` on the element it captured. Because the pointer is copied at
 * binding, the elements must exist before they are registered.
 */
#include "plugin/view/TNW0002RivetSketch.h"

#include "product/defs/MeterIds.h"

namespace juce
{

TNW0002RivetSketch::TNW0002RivetSketch(CanvasSettings settings, const RvSketchAudioParams& audioParams,
                                       MeterMessaging* messaging)
    : RivetSketchAbstract(settings)
{
    // The gain computer reports reduction as negative dB, 6 dB at full mix being -6, so 0 is the
    // top of the range.
    grHistory = std::make_shared<TNWGRHistory>(MeterId::GainReduction, true, TNWRange<float>{-32.0f, 0.0f});
    inputMeter = std::make_shared<TNWLevelMeter>(MeterId::Input, 0);
    outputMeter = std::make_shared<TNWLevelMeter>(MeterId::Output, 0);
    sidechainLed = std::make_shared<TNWLEDMeter>(MeterId::Sidechain);
    referenceIndicator = std::make_shared<TNWLevelIndicator>(MeterId::DigitalReference, audioParams, 0.0f);

    grHistory->setProperties({{TNWGRHistory::ShowBorder, true}});

    // The LED lights in the element's own colour, fully opaque; off is a faint grey of the theme.
    const MeterElementSpec& led = *sidechainLed->info;
    sidechainLed->ledOffsetX = sidechainLed->ledOffsetY = 0.0f;
    sidechainLed->colours[0] = {0, 0, 0, 0.2f};
    // Entries 0 to 2 serve the light theme and 3 to 5 the dark one. The record's light red 172,
    // 38, 45 arrives here as about 0.67, 0.15, 0.18.
    sidechainLed->colours[1] =
        sidechainLed->colours[2] = {led.lightColour[0], led.lightColour[1], led.lightColour[2], 1};
    sidechainLed->colours[3] = {1, 1, 1, 0.2f};
    sidechainLed->colours[4] = sidechainLed->colours[5] = {led.darkColour[0], led.darkColour[1], led.darkColour[2], 1};

    referenceIndicator->pointerSide = 2;
    referenceIndicator->vertical = false;
    referenceIndicator->statistic = 0;
    referenceIndicator->glideMs = 3000.0f;

    addElement(grHistory);
    addElement(inputMeter);
    addElement(outputMeter);
    addElement(sidechainLed);
    addElement(referenceIndicator);

    if (messaging == nullptr)
        return;
    registerMeterConsumer(*messaging, MeterId::Input, bindConsumer(&TNWLevelMeter::update, inputMeter), audioParams);
    registerMeterConsumer(*messaging, MeterId::Output, bindConsumer(&TNWLevelMeter::update, outputMeter), audioParams);
    // Each record is a single point, so no channel count or block size is passed.
    messaging->registerConsumer<SharedMeterTypes::DataPoint<float>>(MeterId::GainReduction,
                                                                    bindConsumer(&TNWGRHistory::update, grHistory));
    // `bindConsumer` deduces `Element` from both arguments, so the LED's pointer is first
    // converted to its base type; uncast, the two deductions would conflict. Ownership stays
    // shared.
    registerMeterConsumer(*messaging, MeterId::Sidechain,
                          bindConsumer(&TNWLevelMeter::update, std::shared_ptr<TNWLevelMeter>(sidechainLed)),
                          audioParams);
    messaging->registerConsumer<SharedMeterTypes::DataArray<float>>(
        MeterId::DigitalReference, bindConsumer(&TNWLevelIndicator::update, referenceIndicator), 2u);
}

TNW0002RivetSketch::~TNW0002RivetSketch()
{
    // This drops only the sketch's own references; an element lives on while a registered callback
    // still holds its copy.
    referenceIndicator.reset();
    sidechainLed.reset();
    outputMeter.reset();
    inputMeter.reset();
    grHistory.reset();
}

std::unique_ptr<RivetSketchAbstract>
TNW0002RivetSketch::make(CanvasSettings settings, const RvSketchAudioParams& audioParams, MeterMessaging* messaging)
{
    return std::make_unique<TNW0002RivetSketch>(settings, audioParams, messaging);
}

void TNW0002RivetSketch::registerMeterConsumer(MeterMessaging& messaging, uint32_t meter,
                                               MeterMessaging::Consumer consumer,
                                               const RvSketchAudioParams& audioParams)
{
    // Clamping comes before the cast, since -1 would otherwise wrap to 4294967295.
    messaging.registerConsumer<SharedMeterTypes::TNWAudioBufferMeter<double>>(
        meter, std::move(consumer), unsigned(std::max(audioParams.mainInputChannels, 0)),
        unsigned(std::max(audioParams.blockSize, 0)));
}

} // namespace juce
