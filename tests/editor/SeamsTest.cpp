// The two seams to the outside world: URL launches and the clipboard, replaced here so that no test
// opens a browser or touches another program's clipboard.

#include <RivetClipboard.h>
#include <RivetDiagnostic.h>
#include <RivetProductInfo.h>
#include <RivetUrlLauncher.h>

#include <gtest/gtest.h>

TEST(EditorSeams, LaunchesAndClipboardGoThroughTheirSeams)
{
    juce::StringArray launched;
    {
        const RivetUrlLauncher::ScopedOverride recorder([&](const juce::String& url) {
            launched.add(url);
            return true;
        });
        EXPECT_TRUE(RivetUrlLauncher::launch(juce::String(faqCopyPasteUrl())));
        EXPECT_TRUE(RivetUrlLauncher::launch("https://tarnwell.example/a b\"c"));
    }
    EXPECT_EQ(launched, juce::StringArray({"https://tarnwell.example/faq#copypaste", "https://tarnwell.example/a b\"c"}));

    const RivetClipboard::ScopedMemoryClipboard clipboard;
    RivetClipboard::copyText("first");
    RivetClipboard::copyText(RivetDiagnostic::layoutName(1));
    EXPECT_EQ(RivetClipboard::getText(), "Stereo");
    EXPECT_EQ(clipboard.copies, 2);
}
