// Forms, labelled fields and links: the form's stacking by transforms, Tab order through the form's
// traverser in the test editor window, labelled field sizes, aligned text offsets, link clicks, and
// pictures of a labelled field with its "Optional" tag and of a link.
#include "platform/skia/core/SkSurface.h"

#include "framework/controls/RivetGenericForm.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/framework/controls/WidgetSheet.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::TestEditorWindow;

namespace
{
// A translation sits in the third column of the affine matrix, mat02 for x and mat12 for y. A
// scale or rotation would not show in this result, so the tests that use it check offsets alone.
Point<float> translationOf(const Component& c)
{
    const AffineTransform t = c.getTransform();
    return {t.mat02, t.mat12};
}

// The property is written just for floating children, so an ordinary child reaches the form with
// no "floating" entry at all rather than one set to false.
std::shared_ptr<Component> plain(Rectangle<int> bounds, bool floating = false)
{
    auto c = std::make_shared<Component>();
    c->setBounds(bounds);
    if (floating)
        c->getProperties().set("floating", true);
    return c;
}
} // namespace

TEST(Forms, ResizedStacksByTransforms)
{
    struct Child
    {
        Rectangle<int> bounds;
        bool floating;
        // The translation the form should set, not the place on screen: the component appears at
        // its own bounds plus this offset.
        Point<float> expected;
    };
    struct Case
    {
        const char* name;
        int W, H;
        bool golden;
        std::vector<Child> children;
    };
    // Across, each offset is half the form's width less half the child's right edge in whole
    // numbers: 150 - (5 + 40) / 2 = 150 - 22 = 128. Down, a stacked child uses its y plus its
    // height, so the stack of three takes 30 + 36 + 25 = 91 of 200. The block starts at about
    // 0.382 of the 109 left, which is 41, and the next two follow at 41 + 30 = 71 and 71 + 36 =
    // 107. A floating child adds nothing: alone it sits at 0.382 of the full 200, which is 76.
    const Case cases[] = {
        {"all floating: each centred on its own",
         300,
         200,
         true,
         {{{5, 3, 40, 20}, true, {-22 + 150, 76}}, {{0, 0, 31, 10}, true, {-15 + 150, 76}}}},
        {"a stack of three",
         300,
         200,
         true,
         {{{0, 0, 100, 30}, false, {100, 41}},
          {{0, 10, 80, 26}, false, {110, 71}},
          {{0, 5, 120, 20}, false, {90, 107}}}},
        {"a floating child takes no height and does not widen the block",
         300,
         200,
         true,
         {{{0, 0, 100, 30}, false, {100, 51}}, {{0, 0, 250, 24}, true, {25, 81}}, {{0, 4, 100, 30}, false, {100, 81}}}},
        {"golden placement off",
         300,
         200,
         false,
         {{{0, 0, 100, 30}, false, {100, 0}}, {{0, 10, 80, 26}, false, {110, 30}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RivetGenericForm form;
        form.goldenPlacement = c.golden;
        std::vector<std::shared_ptr<Component>> elements;
        for (const Child& child : c.children)
            elements.push_back(plain(child.bounds, child.floating));
        form.setElements(elements);
        form.setSize(c.W, c.H);
        // The index ties each shared component back to its row in the table, since elements was
        // filled in the same order.
        for (size_t i = 0; i < c.children.size(); ++i)
        {
            EXPECT_EQ(translationOf(*elements[i]), c.children[i].expected) << "child " << i;
            EXPECT_EQ(elements[i]->getBounds(), c.children[i].bounds) << "bounds stay as their owners set them";
        }
    }

    // The form first gets a real size, which gives the child a translation with x = 100. Without
    // that step a form that reset its children to no translation at zero size would pass as well.
    RivetGenericForm form;
    auto child = plain({0, 0, 100, 30});
    form.setElements({child});
    form.setSize(300, 200);
    const Point<float> before = translationOf(*child);
    form.setSize(0, 200);
    EXPECT_EQ(translationOf(*child), before) << "a form without width moves nothing";
    form.setSize(300, 0);
    EXPECT_EQ(translationOf(*child), before);
}

// The first call mixes a framework component with a plain one: both become child components, but
// one entry lands in form.children. The second call must drop both before adding the new button.
TEST(Forms, SetElementsReplacesTheChildren)
{
    RivetGenericForm form;
    // The test keeps its own shared pointer, so the editor outlives its removal from the form and
    // can still be asked for its parent.
    auto first = std::make_shared<RivetTextEditor>();
    form.setElements({first, plain({0, 0, 10, 10})});
    EXPECT_EQ(form.getNumChildComponents(), 2);
    ASSERT_EQ(form.children.size(), 1u) << "only framework components are animated";
    auto second = std::make_shared<RivetTextButton>(0, 1);
    form.setElements({second});
    EXPECT_EQ(form.getNumChildComponents(), 1);
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_EQ(form.children.front(), second);
    EXPECT_TRUE(second->isVisible());
    // Both flags start as the opposite of what is expected, so the check fails if the call leaves
    // either untouched. The form itself lets clicks through while its children still receive them.
    bool self = true, children = false;
    form.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}

// The traverser is asked directly, without a window or real focus. Enabled and focus flags are
// changed after it is built, so the results show that it reads them at each call rather than
// keeping a filtered list.
TEST(Forms, TraverserSkipsRefusingElementsAndStopsAfterOnePass)
{
    auto a = std::make_shared<Component>(), b = std::make_shared<Component>(), c = std::make_shared<Component>();
    for (auto& x : {a, b, c})
        x->setWantsKeyboardFocus(true);
    b->setWantsKeyboardFocus(false);
    c->setEnabled(false);
    RivetGenericForm::GenericFormFocusTraverser traverser({a, b, c});
    // The starting element is itself the last candidate of the pass: b and c are passed over, then
    // a is accepted again.
    EXPECT_EQ(traverser.getNextComponent(a.get()), a.get()) << "b refuses and c is disabled: the pass comes back to a";
    c->setEnabled(true);
    EXPECT_EQ(traverser.getNextComponent(a.get()), c.get());
    EXPECT_EQ(traverser.getNextComponent(c.get()), a.get()) << "wraps";
    EXPECT_EQ(traverser.getPreviousComponent(a.get()), c.get()) << "wraps back";
    EXPECT_EQ(traverser.getNextComponent(nullptr), a.get()) << "from outside the list: the first";
    // No default is offered even though a and c would both accept focus at this point.
    EXPECT_EQ(traverser.getDefaultComponent(nullptr), nullptr);

    // With b refusing since the start, no candidate is left. The search has to end with null after
    // one pass instead of circling, whichever direction it takes and whether or not it starts
    // inside the list.
    a->setWantsKeyboardFocus(false);
    c->setWantsKeyboardFocus(false);
    EXPECT_EQ(traverser.getNextComponent(a.get()), nullptr);
    EXPECT_EQ(traverser.getPreviousComponent(nullptr), nullptr);
    EXPECT_EQ(RivetGenericForm::GenericFormFocusTraverser({}).getNextComponent(nullptr), nullptr);
}

// The whole path is exercised here: a key press enters the window, and the form's list decides
// which editor gets the focus. Focus starts on the last element so that one Tab must wrap and one
// Shift-Tab must wrap back.
TEST(Forms, TabAndShiftTabWalkTheFormInTheWindow)
{
    if (!TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    FixtureProcessor processor;
    TestEditorWindow window(processor);
    RivetGenericForm form;
    auto first = std::make_shared<RivetTextEditorWithLabel>("Name", false);
    auto refusing = std::make_shared<RivetTextButton>(0, 1); // wants no focus
    refusing->setBounds(0, 0, 80, 24);
    auto last = std::make_shared<RivetTextEditorWithLabel>("Note", true);
    form.setElements({first, refusing, last});
    // JUCE gives keyboard focus to components that are showing, so the form has to be in the
    // window before grabKeyboardFocus is called.
    window.add(form, {0, 0, 793, 402});
    // The dialogs list the editors themselves as the focusable elements.
    form.elements = {first->editor, refusing, last->editor};

    last->editor->grabKeyboardFocus();
    // Asserted rather than expected, because the key presses below mean nothing if the starting
    // focus was not obtained.
    ASSERT_TRUE(last->editor->hasKeyboardFocus(false));
    EXPECT_TRUE(window.key(KeyPress(KeyPress::tabKey, {}, '\t')));
    EXPECT_TRUE(first->editor->hasKeyboardFocus(false)) << "Tab from the last element to the first";
    EXPECT_TRUE(window.key(KeyPress(KeyPress::tabKey, ModifierKeys::shiftModifier, '\t')));
    EXPECT_TRUE(last->editor->hasKeyboardFocus(false)) << "Shift-Tab back, past the button that wants no focus";
}

// The width is made of the label's 96, a gap of 8 and the editor's 192, which gives 296. The
// height is the control's 26 with 4 above and 4 below, which gives 34.
TEST(Forms, LabelledFieldSizes)
{
    RivetTextEditorWithLabel field("Name", true);
    EXPECT_EQ(field.getBounds(), Rectangle<int>(0, 0, 296, 34));
    // Two pointers to one object: the typed editor is also the generic wrapped component, so a
    // change through either is seen by both.
    EXPECT_EQ(field.editor, field.component);
    EXPECT_EQ(field.editor->getBounds(), Rectangle<int>(104, 4, 192, 26));
    EXPECT_EQ(field.editor->textStyle.fontId, 0);
    EXPECT_FLOAT_EQ(field.editor->textStyle.size, 18.0f);
    EXPECT_EQ(field.painter->labelBounds, Rectangle<int>(0, 4, 96, 26));
    EXPECT_TRUE(field.painter->optional);

    // A button's field is as wide as a text field's, so that in a form (which centres each element)
    // every label stands in one column: the button from 108 to the same end ("Make Default" stood
    // 2 px left of the other labels).
    RivetComponentWithLabel<RivetTextButton> withButton(std::make_shared<RivetTextButton>(0, 2), "Favourite", false);
    EXPECT_EQ(withButton.getBounds(), Rectangle<int>(0, 0, 296, 34));
    EXPECT_EQ(withButton.component->getBounds(), Rectangle<int>(108, 4, 188, 26));
    EXPECT_TRUE(withButton.animate(false)) << "the wrapped button's first frame";
    EXPECT_FALSE(withButton.animate(false));
    // A labelled field may wrap no component. Its animate must cope with the null pointer and
    // report no frame, even when called with true.
    RivetComponentWithLabel<RivetTextButton> empty(nullptr, "x", false);
    EXPECT_FALSE(empty.animate(true));
}

// Read right to left a labelled field is mirrored: the control from the left end, the label's box at
// the right end, the same gap between them.
TEST(Forms, LabelledFieldsMirroredRightToLeft)
{
    // The language is shared state and must be set before the fields are built, since they are
    // measured right after construction. Each box is the left-to-right one reflected in the width
    // of 296: the label goes to 296 - 0 - 96 = 200 and the button to 296 - 108 - 188 = 0, which
    // keeps its gap of 12.
    RivetInterfaceText::setLanguage(RivetLanguage::Arabic);
    RivetTextEditorWithLabel field("Name", true);
    EXPECT_EQ(field.getBounds(), Rectangle<int>(0, 0, 296, 34));
    EXPECT_EQ(field.editor->getBounds(), Rectangle<int>(0, 4, 192, 26));
    EXPECT_EQ(field.painter->labelBounds, Rectangle<int>(200, 4, 96, 26));
    RivetComponentWithLabel<RivetTextButton> withButton(std::make_shared<RivetTextButton>(0, 2), "Favourite", false);
    EXPECT_EQ(withButton.getBounds(), Rectangle<int>(0, 0, 296, 34));
    EXPECT_EQ(withButton.component->getBounds(), Rectangle<int>(0, 4, 188, 26));
    EXPECT_EQ(withButton.painter->labelBounds, Rectangle<int>(200, 4, 96, 26));
    // Put back for the tests that run later in the same process, which would otherwise lay out
    // mirrored.
    RivetInterfaceText::setLanguage(RivetLanguage::English);
}

TEST(Forms, AlignedTextOffsets)
{
    // The surface draws straight into this memory without copying it, so the vector must outlive
    // the surface. A row is 10 pixels of 4 bytes, hence the 40 below. The text box lies mostly
    // outside these pixels, which does not matter because the returned offset is what gets
    // checked.
    std::vector<uint32_t> pixels(100);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(10, 10), pixels.data(), 40);
    const SkPoint lt = SkPoint::Make(10, 20), rb = SkPoint::Make(110, 50);
    for (int alignment : {0, 1, 2})
        for (int vertical : {1, 2})
        {
            // The trace packs both loop values into one number: 21 means alignment 2 with vertical
            // 1.
            SCOPED_TRACE(alignment * 10 + vertical);
            const RivetTextStyle style = makeFont(0, 0xFFFFFFFFu, alignment, 0xFF111111u, 0, 14.0f);
            RivetTextItem item;
            // Shaped at the origin, so the bounds are relative to the drawing point and can serve
            // to work out the expected offset independently.
            makeShapedTextBlob(item, "Label", style, SkPoint::Make(0, 0));
            const SkRect b = item.bounds;
            // Empty bounds would reduce the formulas below to plain box corners and centres, and
            // the test would prove little.
            ASSERT_GT(b.width(), 0.0f);
            // The visible edges are aligned, not the drawing point, so the bounds' own offset is
            // taken off. With a width of 40 and a left edge of 1, centring in the box of 100 gives
            // 10 + 30 - 1 = 39.
            const float x = alignment == 0   ? 10 - b.fLeft
                            : alignment == 1 ? 10 + (100 - b.width()) / 2 - b.fLeft
                                             : 110 - b.fRight;
            const float y = vertical == 2 ? 50 - b.fBottom : 20 + (30 - b.height()) / 2 - b.fTop;
            const SkPoint offset = drawAlignedText(surface->getCanvas(), "Label", style, vertical, lt, rb);
            EXPECT_FLOAT_EQ(offset.fX, x);
            EXPECT_FLOAT_EQ(offset.fY, y);
        }
}

TEST(Forms, LinkOpensANonEmptyAddressOnce)
{
    if (!TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    std::vector<String> opened;
    const auto previous = RivetClickableLink::launcher;
    // The static launcher is replaced so that no browser opens. The lambda refers to a local
    // vector, so the previous launcher has to be restored before this function ends.
    RivetClickableLink::launcher = [&opened](const URL& url) { opened.push_back(url.toString(false)); };
    FixtureProcessor processor;
    TestEditorWindow window(processor);
    RivetClickableLink link;
    window.add(link, {50, 50, 30, 24});

    link.setLink("?", "");
    window.move({60, 60}, 1000);
    // The hand cursor shows even while the address is empty; just the click is without effect.
    EXPECT_EQ(link.getMouseCursor(), MouseCursor(MouseCursor::PointingHandCursor));
    window.click({60, 60}, 2000);
    EXPECT_TRUE(opened.empty()) << "an empty address does nothing";

    link.setLink("?", "https://example.com/faq");
    window.click({60, 60}, 3000);
    // Comparing the whole vector checks the address and also that the click launched it exactly
    // once.
    EXPECT_EQ(opened, std::vector<String>{"https://example.com/faq"});
    RivetClickableLink::launcher = previous;
}

// A labelled text field with its "Optional" tag and a typed name, and a "?" link beside a second
// field without the tag, over the dialogs' dark backdrop.
TEST(Forms, Pictures)
{
    RivetTextEditorWithLabel optional("Note", true), required("Name", false);
    for (auto* f : {&optional, &required})
    {
        // No window lays these editors out, so their size is given by hand, matching the 192 by 26
        // box a labelled field assigns.
        f->editor->scaffold->bounds = {0, 0, 192, 26};
        f->editor->scaffold->setColour(0x1000200, 0xFF913B40u);
    }
    required.editor->setText("Warm Tape");
    optional.animate(false); // the first editor frame publishes the field's box
    RivetClickableLink link;
    link.scaffold->bounds = {0, 0, 30, 24};
    link.setLink("?", "https://example.com/faq");
    // Field and editor are separate painters, so the editor's cell repeats its place within the
    // field: 10 + 104 = 114 and 10 + 4 = 14. The link stands 6 past the field's end, at 10 + 296 +
    // 6 = 312, and 1 lower than the editor because it is 24 high against 26. The cells hold raw
    // pointers, so the controls must live until the last render.
    const std::vector<WidgetSheet::Cell> cells = {{optional.painter.get(), {10, 10}},
                                                  {optional.editor->painter.get(), {114, 14}},
                                                  {required.painter.get(), {10, 50}},
                                                  {required.editor->painter.get(), {114, 54}},
                                                  {link.painter.get(), {312, 55}}};
    for (float scale : {1.0f, 2.0f})
    {
        // Raised before each render, so that the second scale starts with the flag up too,
        // whatever the first one did with it.
        link.painter->textChangedFlag.store(true);
        const Image image = WidgetSheet::render(352, 94, scale, 0xFF2B2F36u, cells);
        EXPECT_TRUE(PictureCompare::matchesReference(image, "controls", scale == 1.0f ? "forms_1x" : "forms_2x"));
    }
}
