// The two seams to the outside world: URL launches and the clipboard, replaced here so that no test
// opens a browser or touches another program's clipboard; the real launch runs a recording
// xdg-open placed first on PATH.

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "product/data/RivetProductInfo.h"
#include "framework/editor/core/RivetUrlLauncher.h"

#include "tests/support/MessageLoopPump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

namespace
{
/// The children of this process that have ended and not been reaped (state Z in /proc).
std::vector<int> zombieChildren()
{
    std::vector<int> found;
    const juce::String self(::getpid());
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after the last ')'.
        // Read as a stream: /proc reports a length of 0, which JUCE's file reading stops at.
        std::ifstream in(entry.getFile().getChildFile("stat").getFullPathName().toStdString());
        std::string line;
        std::getline(in, line);
        const juce::String stat(line);
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
        if (fields.size() >= 2 && fields[1] == self && fields[0] == "Z")
            found.push_back(entry.getFile().getFileName().getIntValue());
    }
    return found;
}
} // namespace

// Every link the editor opens starts xdg-open; each one is reaped once it has ended, without the
// message thread waiting for it.
TEST(EditorSeams, LaunchedLinksLeaveNoZombies)
{
    juce::MessageManager::getInstance();
    const juce::TemporaryFile folder;
    const juce::File bin = folder.getFile();
    ASSERT_TRUE(bin.createDirectory());
    const juce::File log = bin.getChildFile("xdg-open.log");
    const juce::File fake = bin.getChildFile("xdg-open");
    ASSERT_TRUE(fake.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + log.getFullPathName() + "'\n",
                                    false, false, "\n"));
    ASSERT_TRUE(fake.setExecutePermission(true));
    const juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    ::setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    for (const char* url : {"https://tarnwell.example/manual", "https://tarnwell.example/faq#copypaste",
                            "https://tarnwell.example/products/halden-comp/3.15.0?in=2.5"})
        EXPECT_TRUE(RivetUrlLauncher::launch(url));

    MessageLoopPump::until([&] { return juce::StringArray::fromLines(log.loadFileAsString().trim()).size() == 3; }, 10000);
    EXPECT_EQ(juce::StringArray::fromLines(log.loadFileAsString().trim()).size(), 3) << "xdg-open ran for each link";
    MessageLoopPump::until([] { return zombieChildren().empty(); }, 5000);
    ::setenv("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ(zombieChildren(), std::vector<int>()) << "finished xdg-open children are left unreaped";
}
