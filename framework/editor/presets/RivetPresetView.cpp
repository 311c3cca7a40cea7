/*
 * Shows the preset browser and turns clicks, menu results and keys into signals for the editor or
 * into a new default preset. A load of the controller posts an asynchronous rebuild, which makes a
 * fresh list, connects its headers, hands it to the viewport and scrolls to the current preset.
 * Menu requests from the list and from the toolbar meet in showPresetMenu, and the choice comes
 * back later in presetMenuFinished. Menus and dialogs carry a preset's key, not its index, because
 * the records may change while they are open.
 */
#include "framework/editor/presets/RivetPresetView.h"

#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/controls/RivetGenericForm.h"
#include "framework/controls/RivetPopupMenu.h"
#include "framework/editor/presets/RivetPresetFailure.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/processor/RivetFrameworkHelpers.h"

#include <algorithm>

using namespace juce;

namespace
{
// Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
constexpr int menuMakeDefault = 1, menuEdit = 2, menuUpdate = 3, menuDelete = 4;

// RivetPresetModal::create reads the kind from entry 0 and the preset's key from entry 3; Update,
// Edit and Delete throw there without entry 3.
RivetModalViewer::ModalSettings dialogRequest(int kind, const std::string& key)
{
    RivetModalViewer::ModalSettings settings = makeModalSettings(kind);
    settings.entries[3] = juce::var(juce::String::fromUTF8(key.c_str()));
    return settings;
}

/// Index of the first record whose uuid is `key`; empty when none.
TNWChecked<unsigned> firstWithKey(const RivetPresetController& controller, const std::string& key)
{
    return controller.findPresetByKey(juce::String::fromUTF8(key.c_str()));
}
} // namespace

RivetModalViewer::ModalSettings makeModalSettings(int kind)
{
    RivetModalViewer::ModalSettings settings;
    settings.dismissible = 1;
    settings.entries[0] = kind;
    return settings;
}

void makePresetDefaultByKey(RivetPresetController& controller, const std::string& key)
{
    // The key is looked up at the moment of the change, so a preset that went while its menu was
    // open is simply ignored.
    const TNWChecked<unsigned> index = firstWithKey(controller, key);
    if (!index.isValid())
        return;
    try
    {
        controller.makeDefaultPreset(index.get());
    }
    catch (const std::exception& e)
    {
        RivetPresetFailure::show(e.what());
    }
}

// ---- toolbar

RivetPresetToolbar::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

void RivetPresetToolbar::Painter::paint(SkCanvas* canvas)
{
    // The bar is 24 high although resized gives the toolbar 48; the lower half is room for the
    // shadow, which falls over the first rows of the list.
    const float w = float(scaffold->bounds.getWidth());
    const SkRect bar = SkRect::MakeWH(w, 24);

    SkPaint shadow;
    shadow.setAntiAlias(true);
    shadow.setColor(0xBF000000u);
    shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(5), true));
    canvas->drawRect(bar.makeInset(2, 2), shadow);

    SkPaint fill;
    // The alpha is forced to opaque so that the shadow drawn before shows only beyond the bar's
    // edge, whatever alpha the palette colour has.
    fill.setColor(scaffold->findColour(0x3000009) | 0xFF000000u);
    canvas->drawRect(bar, fill);

    drawAlignedText(canvas, RivetInterfaceText::tr("Presets").toStdString(),
                    makeFont(2, scaffold->findColour(0x3000005), 1, 0, 0, 15.0f), 1, SkPoint::Make(0, 0),
                    SkPoint::Make(w, 24));
}

RivetPresetToolbar::RivetPresetToolbar(std::shared_ptr<RivetPresetController> c)
    : controller(std::move(c)),
      painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
    // The toolbar's lower 24 pixels lie over the list; taking clicks there would block the rows
    // beneath.
    setInterceptsMouseClicks(false, false);
}

// The painter keeps a bare pointer to the scaffold, so it is detached before the component is
// taken apart.
RivetPresetToolbar::~RivetPresetToolbar() { setPainter(nullptr); }

// ---- view

RivetPresetView::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

void RivetPresetView::Painter::paint(SkCanvas* canvas)
{
    // Opaque: through a 95 % veil the main pane's value boxes tinted the rows above them pink and its
    // scale numbers stood between the presets.
    SkPaint fill;
    fill.setColor(scaffold->findColour(0x3000008) | 0xFF000000u);
    canvas->drawRect(SkRect::MakeWH(float(scaffold->bounds.getWidth()), float(scaffold->bounds.getHeight())), fill);
}

// Members are initialised in the order of their declaration: the toolbar copies `c` before
// `controller` moves it away. Declaring `controller` ahead of `toolbar` would hand the toolbar an
// empty pointer.
RivetPresetView::RivetPresetView(std::shared_ptr<RivetPresetController> c)
    : toolbar(std::make_shared<RivetPresetToolbar>(c)),
      buttons{{{0, nullptr, "\xEE\x88\xBB"},
               {0, nullptr, "\xEE\x84\x84"},
               {1, nullptr, "\xEE\xA4\x86"}}}, // U+E23B, U+E104, U+E906
      controller(std::move(c)),
      painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
    setInterceptsMouseClicks(true, true);
    // The list takes the focus instead; keys it does not use travel up the parents to this view's
    // keyPressed.
    setWantsKeyboardFocus(false);
    // The bound `true` is rebuild's argument, so a load only posts the rebuild.
    controller->presetsLoaded.connect(&RivetPresetView::rebuild, this, true);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport, 0);
    // Creates the buttons, so it has to run before their `clicked` signals are connected.
    styleToolbarButtons();
    buttons[0].button->clicked.connect(&RivetPresetView::openSaveDialog, this);
    buttons[1].button->clicked.connect(&RivetPresetView::showCurrentPresetMenu, this);
    buttons[2].button->clicked.connect(&RivetPresetView::requestClose, this);
    addChild(toolbar);
    toolbar->setVisible(true);
    for (auto& slot : buttons)
    {
        addChild(slot.button);
        slot.button->setVisible(true);
    }
    // The first build is immediate. The width is usually still 0 here, in which case the layout
    // waits for resized.
    rebuild(false);
}

RivetPresetView::~RivetPresetView()
{
    // AsyncUpdater must not be destroyed with an update still pending.
    cancelPendingUpdate();
    setPainter(nullptr);
}

// Runs again on each palette change. A button is made only while its slot is empty, so later runs
// restyle the same objects and their `clicked` connections stay.
void RivetPresetView::styleToolbarButtons()
{
    for (unsigned i = 0; i < buttons.size(); ++i)
    {
        auto& slot = buttons[i];
        if (slot.button == nullptr)
            slot.button = std::make_shared<RivetTextButton>(i, 1);
        // The colour is stored in the button's data rather than looked up while painting, which is
        // why a new palette needs another run.
        const uint32_t colour = scaffold->findColour(0x3000005);
        slot.button->setAllStatesData(slot.glyph, makeFont(3, colour, 1, 0, 0, i == 1 ? 17.0f : 15.0f), false);
        slot.button->painter->data.write()->style = 1;
        slot.button->cycleOnClick = false;
        slot.button->setWantsKeyboardFocus(false);
        slot.button->scaffold->dirty.store(true);
    }
}

// Puts each button at rest: its animations jump to their end value 1 and stop, then its
// interaction state is cleared and a repaint is requested.
void RivetPresetView::resetToolbarButtons()
{
    for (auto& slot : buttons)
    {
        for (auto& animation : slot.button->painter->animations)
        {
            animation.progress.store(1.0f);
            animation.running.store(false);
        }
        slot.button->resetInteraction();
        slot.button->scaffold->dirty.store(true);
    }
}

void RivetPresetView::layoutList(int width)
{
    if (list == nullptr)
        return;
    // The new width is set with the old height, then the rows are laid out. Scrolling comes last
    // because it reads the positions of headers and rows.
    list->setSize(width, list->getHeight());
    list->layoutRows();
    if (controller->hasCurrentPreset)
        scrollToPreset(controller->currentPresetIndex);
}

void RivetPresetView::resized()
{
    const int w = getWidth(), h = getHeight();
    toolbar->setBounds(0, 0, w, 48);
    // Buttons are 20 wide with 4 between them and 2 at the edge. For a width of 400 the left ones
    // start at 2 and 26 and the right one at 378; a second right one would start at 354.
    int right = 0, left = 0;
    for (auto& slot : buttons)
        if (slot.alignment == 1)
            slot.button->setBounds(w - 22 - 24 * right++, 2, 20, 20);
    for (auto& slot : buttons)
        if (slot.alignment == 0)
            slot.button->setBounds(2 + 24 * left++, 2, 20, 20);
    // Begins where the painted bar ends, at 24, not at the toolbar's lower bound of 48. A view
    // lower than the bar gives height 0 instead of a negative one.
    viewport.setBounds(0, 24, w, std::max(h - 24, 0));
    layoutList(w);
}

void RivetPresetView::rebuild(bool asynchronous)
{
    if (asynchronous)
    {
        triggerAsyncUpdate();
        return;
    }
    // The new list is complete before `list` is touched, so an exception leaves the old list, its
    // connections and the scroll relay in place.
    std::shared_ptr<RivetPresetComponent> next;
    try
    {
        next = std::make_shared<RivetPresetComponent>(controller);
    }
    catch (const std::exception&)
    {
        return; // a controller with presets but none current: keep what is shown
    }
    next->setWantsKeyboardFocus(true);
    list = next;
    // Headers belong to their list, so the connections have to be made anew for each build.
    for (const auto& header : list->headers)
        header->menuRequested.connect(&RivetPresetView::showPresetMenu, this);
    // Destroying the old relay ends its connection. Connecting the view itself would add one more
    // scroll per recall with each rebuild.
    scrollRelay = std::make_unique<ScrollRelay>(*this);
    controller->presetRecalled.connect(&ScrollRelay::scroll, scrollRelay.get());
    // The viewport still shares ownership of the previous list up to this call.
    viewport.setViewedComponent(list);
    if (getWidth() > 0)
        layoutList(getWidth());
    // Replacing the list removes the component that had the focus; without this the shortcuts
    // would stop after a reload. A list that is not on screen does not take it.
    if (list->isShowing())
        list->grabKeyboardFocus();
    scaffold->dirty.store(true);
}

// The asynchronous path comes through here, so an override sees it; the constructor and
// lookAndFeelChanged call rebuild directly and pass it by.
void RivetPresetView::refresh() { rebuild(false); }

void RivetPresetView::handleAsyncUpdate() { refresh(); }

// With 100 to 300 visible, a row at 310 to 332 gives y = 332 - 200 = 132, and a row at 80 to 102
// gives y = 80. A row already in view keeps y. An index without a row leaves top and bottom at 0,
// which takes the list to its start.
void RivetPresetView::scrollToPreset(unsigned index)
{
    int top = 0, bottom = 0;
    if (list != nullptr && index < controller->presets.size())
    {
        const unsigned section = controller->presets[index].sectionIndex;
        if (section < list->headers.size())
        {
            const auto& header = *list->headers[section];
            for (const auto& row : header.rows)
                if (row->index == index)
                {
                    // A row's position is relative to its header and the header's to the list, so
                    // the sum is in list coordinates.
                    top = header.getY() + row->getY();
                    bottom = top + row->getHeight();
                    break;
                }
        }
    }
    const juce::Rectangle<int> visible = viewport.lastVisibleArea;
    int y = visible.getY();
    if (visible.getBottom() < bottom)
        y = bottom - visible.getHeight();
    else if (top < visible.getY())
        y = top;
    // The conversion negates y and holds it within the content; moving the list then makes the
    // viewport update its bars through its component listener.
    if (list != nullptr)
        list->setTopLeftPosition(viewport.viewportPosToCompPos({0, y}));
}

juce::PopupMenu RivetPresetView::makePresetMenu(unsigned index) const
{
    juce::PopupMenu menu;
    // An index past the end gets an empty name and the full set of items; a factory preset gets
    // only "Make Default".
    const bool known = index < controller->presets.size();
    addMenuHeader(menu, addCurlyQuotes(known ? controller->presets[index].name : juce::String()));
    menu.addItem(menuMakeDefault, RivetInterfaceText::tr("Make Default"));
    if (!known || controller->presets[index].sourceKind != presetSourceFactory)
    {
        menu.addItem(menuEdit, RivetInterfaceText::tr("Edit"));
        menu.addItem(menuUpdate, RivetInterfaceText::tr("Update"));
        menu.addItem(menuDelete, RivetInterfaceText::tr("Delete"));
    }
    return menu;
}

// `index` serves only to fill the menu now, while `presetKey` is what the answer will act on.
void RivetPresetView::showPresetMenu(TNWChecked<std::string> key)
{
    unsigned index = 0;
    std::string presetKey;
    if (key.isValid())
    {
        const TNWChecked<unsigned> found = firstWithKey(*controller, key.get());
        if (!found.isValid())
            return; // the row's preset left the list before the rebuild
        index = found.get();
        presetKey = key.get();
    }
    else
    {
        if (!controller->hasCurrentPreset)
            return;
        index = controller->currentPresetIndex;
        presetKey = controller->getLastPresetRecorded().toStdString();
    }

    juce::PopupMenu menu = makePresetMenu(index);
    juce::PopupMenu::dismissAllActiveMenus();
    // Paired with the `false` in presetMenuFinished, which is sent for a dismissed menu too.
    menuOpenChanged.emit(true);
    auto options = juce::PopupMenu::Options().withMaximumNumColumns(1).withStandardItemHeight(22);
    if (key.isValid())
        options = options.withTargetComponent(this).withTargetScreenArea(
            juce::Rectangle<int>(juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()));
    else
        options = options.withTargetComponent(buttons[1].button.get());
    // The menu can outlive the view, so the callback holds a pointer that turns null with it and
    // its own copy of the key.
    juce::Component::SafePointer<RivetPresetView> self(this);
    menu.showMenuAsync(options,
                       [self, presetKey](int result) { presetMenuFinished(result, self.getComponent(), presetKey); });
}

void RivetPresetView::showCurrentPresetMenu() { showPresetMenu({}); }

void RivetPresetView::presetMenuFinished(int result, RivetPresetView* view, const std::string& key)
{
    if (view == nullptr)
        return;
    // Sent before the result is examined, so that listeners learn of the closing even when nothing
    // was chosen.
    view->menuOpenChanged.emit(false);
    if (result <= 0)
        return;
    // Menu ids and dialog kinds are different numberings: Edit is id 2 and kind 2, Update id 3 but
    // kind 1, Delete id 4 but kind 3.
    switch (result)
    {
    case menuMakeDefault:
        makePresetDefaultByKey(*view->controller, key);
        break;
    case menuEdit:
        view->openDialog.emit(dialogRequest(2, key));
        break;
    case menuUpdate:
        view->openDialog.emit(dialogRequest(1, key));
        break;
    case menuDelete:
        view->openDialog.emit(dialogRequest(3, key));
        break;
    default:
        break;
    }
    view->resetToolbarButtons();
}

void RivetPresetView::openSaveDialog() { openDialog.emit(makeModalSettings(0)); }

void RivetPresetView::requestClose() { closeRequested.emit(); }

// The index is checked before the record is read. Edit, Update and Delete by key depend on this,
// as factory presets offer none of them.
bool RivetPresetView::currentIsUserPreset() const
{
    return controller->hasCurrentPreset && controller->currentPresetIndex < controller->presets.size()
           && controller->presets[controller->currentPresetIndex].sourceKind != presetSourceFactory;
}

// True consumes the key, false lets it go on to the parent. 'n' and 'f' are consumed in any case,
// the others only with a current user preset. Letters are compared with the typed character, so
// capitals do not match.
bool RivetPresetView::keyPressed(const juce::KeyPress& key)
{
    const juce::juce_wchar c = key.getTextCharacter();
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        closeRequested.emit();
        return true;
    }
    if (c == 'n')
    {
        openSaveDialog();
        return true;
    }
    if (c == 'f')
    {
        if (controller->hasCurrentPreset)
            makePresetDefaultByKey(*controller, controller->getLastPresetRecorded().toStdString());
        return true;
    }
    if (!currentIsUserPreset())
        return false;
    const std::string current = controller->getLastPresetRecorded().toStdString();
    if (c == 'e')
        openDialog.emit(dialogRequest(2, current));
    else if (c == 'u')
        openDialog.emit(dialogRequest(1, current));
    else if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
        openDialog.emit(dialogRequest(3, current));
    else
        return false;
    return true;
}

void RivetPresetView::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        resetToolbarButtons();
        // The rebuild after this load comes on a later turn, when the view is already visible and
        // the new list can take the focus.
        controller->load();
    }
    Component::setVisible(shouldBeVisible);
}

void RivetPresetView::lookAndFeelChanged()
{
    markAllDirty();
    // Colours held in the buttons are renewed here, and the list is replaced as a whole.
    styleToolbarButtons();
    rebuild(false);
}

void RivetPresetView::mouseDown(const juce::MouseEvent&) {}

bool RivetPresetView::animate(bool force)
{
    bool running = false;
    if (juce::RivetComponentRules::onVisibleWindow(*this) || force) // no window-system round trip
        for (const auto& child : children)
            running = child->animate(false) || running;
    // The list sits inside the viewport and is asked separately, even when the view is not on a
    // visible window.
    if (list != nullptr)
        running = list->animate(force) || running;
    return running;
}
