/*
 * Draws the control artwork by comparing the newest published settings with those of the previous
 * paint. The constructor and the hidden-set setter publish through the data mover, and painting
 * reads from it. Language affects the labels alone, while theme and hidden parameters affect both
 * lists.
 */
#include "framework/graphics/RivetLayoutComponent.h"

#include "framework/graphics/language/RivetLanguage.h"

namespace juce
{
namespace
{
/// Size first, then element by element in order.
bool sameSet(const std::set<int>& a, const std::set<int>& b)
{
    // Without this check the three-iterator std::equal would run past the end of a shorter b, and
    // {1, 2} would match {1, 2, 3}.
    if (a.size() != b.size())
        return false;
    return std::equal(a.begin(), a.end(), b.begin());
}
} // namespace

RivetLayoutComponent::RivetLayoutComponent(int language, int theme, bool isAdvanced)
    : advanced(isAdvanced),
      dataMover(Data{}),
      drawingData(RvDrawingData::getShared())
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    // Equal to what is published below, so on the first paint only the empty shape lists cause the
    // reads.
    lastDrawn = Data{language, theme, {}};
    dataMover.staging = lastDrawn;
    dataMover.publish();
}

RivetLayoutComponent::~RivetLayoutComponent() = default;

void RivetLayoutComponent::setHiddenParameters(const std::set<int>& hidden)
{
    dataMover.staging.hiddenParameters = hidden;
    dataMover.publish();
    repaint();
}

void RivetLayoutComponent::paintSkia(SkCanvas* canvas)
{
    const auto [data, status] = dataMover.read();
    // With no data nothing is drawn, not even the lists already built, and lastDrawn stays as it
    // was.
    if (data == nullptr)
        return;
    const Data& next = *data;
    const bool sameTheme = next.theme == lastDrawn.theme;
    const bool sameHidden = sameSet(next.hiddenParameters, lastDrawn.hiddenParameters);
    const std::string style = next.theme == 1 ? "dark" : "default";
    RvDrawingJSON& drawing = drawingData->drawing();

    // Going from language 0 to 3 with theme and hidden set unchanged rereads the labels but keeps
    // a filled background.
    if (!(sameTheme && sameHidden && next.language == lastDrawn.language && !labels.shapes.empty()))
    {
        // Merged before the document is fetched and searched for the language tag; language 0
        // skips this.
        if (next.language != 0)
            drawing.mergeTranslationsOnce();
        const std::string tag = RivetLanguage::toLanguageTag(next.language);
        const RvDrawingJSON::Document document = drawing.document();
        labels = RvDrawingData::readDrawingData(
            rvLanguageList(rvLookup(*document, {advanced ? "clump-labels-adv" : "clump-labels"}), tag), style,
            next.hiddenParameters);
        ++labelRebuilds;
    }
    if (!(sameTheme && sameHidden && !background.shapes.empty()))
    {
        const RvDrawingJSON::Document document = drawing.document();
        background = RvDrawingData::readDrawingData(rvLookup(*document, {advanced ? "bg-adv" : "bg"}), style,
                                                    next.hiddenParameters);
        ++backgroundRebuilds;
    }
    background.draw(canvas);
    labels.draw(canvas);
    // Stored after the comparisons; set before them, every change would look already drawn.
    lastDrawn = next;
}

} // namespace juce
