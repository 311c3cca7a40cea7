#include "framework/editor/window/RivetLinkOpener.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"

#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/graphics/RivetInterfaceText.h"

using namespace juce;

void RivetLinkOpener::showInManual(const PopupInfo& info)
{
    if (info.elementId.isValid())
    {
        const MeterElementSpec spec = meterElements().at(info.elementId.get());
        if (spec.helpAnchor != nullptr)
            openLink(String(manualUrl()) + "#" + spec.helpAnchor);
        return;
    }
    if (info.parameterIndex.isValid())
        openLink(String(manualUrl()) + "#" + parameterDescriptions().at(size_t(info.parameterIndex.get())).compactName);
}

void RivetLinkOpener::openManual() { openLink(String(manualUrl())); }

void RivetLinkOpener::openLink(const String& url)
{
    // The launcher may report a failure after the owner, and with it this opener, has gone.
    RivetUrlLauncher::launch(url, [self = this, shown = Component::SafePointer<Component>(&owner), url] {
        if (shown != nullptr)
            self->showAlert(url);
    });
}

void RivetLinkOpener::showAlert(String url)
{
    closeAlert(); // one alert at a time: the newest address
    using RivetInterfaceText::tr;
    AlertWindow* shown = owner.getLookAndFeel().createAlertWindow(
        tr("Could Not Open Link"), tr("No web browser opened this address:") + "\n" + url, tr("OK"), {}, {},
        MessageBoxIconType::NoIcon, 1, &owner);
    alert = shown;
    shown->enterModalState(true, nullptr, true);
    // JUCE centres the alert on the editor, keeping it 12 px inside the screen, at its first width;
    // growing to fit its button it keeps that centre, which beside a screen's edge put part of it off
    // the screen (an 80 % editor at the left edge lost the alert's first 13 px).
    if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect(owner.getScreenBounds()))
        shown->setBounds(shown->getBounds().constrainedWithin(display->userArea.reduced(12)));
}

void RivetLinkOpener::closeAlert()
{
    if (auto* shown = alert.getComponent())
        delete shown;
}
