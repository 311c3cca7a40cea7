// The two seams to the outside world: URL launches and the clipboard, replaced here so that no test
// opens a browser or touches another program's clipboard; the real launch runs a recording
// xdg-open placed first on PATH.

#include "product/data/RivetProductInfo.h"

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetUrlLauncher.h"

#include "tests/support/MessageLoopPump.h"

#include <gtest/gtest.h>

#include <csignal>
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
    EXPECT_EQ(launched,
              juce::StringArray({"https://tarnwell.example/faq#copypaste", "https://tarnwell.example/a b\"c"}));

    const RivetClipboard::ScopedMemoryClipboard clipboard;
    RivetClipboard::copyText("first");
    RivetClipboard::copyText(RivetDiagnostic::layoutName(1));
    EXPECT_EQ(RivetClipboard::getText(), "Stereo");
    EXPECT_EQ(clipboard.copies, 2);
}

namespace
{
/// The children of this process that have ended and not been reaped (state Z in /proc), or with
/// `running` every child it has, ended or not.
std::vector<int> zombieChildren(bool running = false)
{
    std::vector<int> found;
    const juce::String self(::getpid());
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after the last ')'.
        // Read as a stream: /proc reports a length of 0, which JUCE's file reading stops at.
        std::ifstream in(entry.getFile().getChildFile("stat").getFullPathName().toStdString());
        std::string line;
        std::getline(in, line);
        const juce::String stat(line);
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
        if (fields.size() >= 2 && fields[1] == self && (running || fields[0] == "Z"))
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
    ASSERT_TRUE(fake.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + log.getFullPathName() + "'\n", false,
                                     false, "\n"));
    ASSERT_TRUE(fake.setExecutePermission(true));
    const juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    ::setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    for (const char* url : {"https://tarnwell.example/manual", "https://tarnwell.example/faq#copypaste",
                            "https://tarnwell.example/products/halden-comp/3.15.0?in=2.5"})
        EXPECT_TRUE(RivetUrlLauncher::launch(url));

    MessageLoopPump::until([&] { return juce::StringArray::fromLines(log.loadFileAsString().trim()).size() == 3; },
                           10000);
    EXPECT_EQ(juce::StringArray::fromLines(log.loadFileAsString().trim()).size(), 3) << "xdg-open ran for each link";
    // Ended and reaped, all three (a check for zombies alone could pass before one had ended).
    MessageLoopPump::until([] { return zombieChildren(true).empty(); }, 5000);
    ::setenv("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ(zombieChildren(true), std::vector<int>()) << "finished xdg-open children are left unreaped";
}

namespace
{
/// PATH set to one folder for the object's lifetime.
struct ScopedPath
{
    explicit ScopedPath(const juce::File& folder)
        : saved(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"))
    {
        ::setenv("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", saved.toRawUTF8(), 1); }
    const juce::String saved;
};
} // namespace

// A link that does not open is reported, without the message thread waiting for the launcher: at
// once when there is no xdg-open to start (none on the PATH, or one that is not executable), within a
// few frames when the xdg-open ends with an error. One that opens is not reported, nor one that keeps
// running (a browser started in the foreground), and that one is reaped once it ends.
TEST(EditorSeams, ALinkThatDoesNotOpenIsReported)
{
    juce::MessageManager::getInstance();
    const juce::TemporaryFile folder;
    const juce::File bin = folder.getFile();
    ASSERT_TRUE(bin.createDirectory());
    const juce::File fake = bin.getChildFile("xdg-open");
    const juce::File pidFile = bin.getChildFile("launcher.pid");
    enum Launcher
    {
        missing,
        notExecutable,
        exitsWithError,
        opens,
        keepsRunning
    };
    const struct
    {
        const char* name;
        Launcher launcher;
        bool reportedAtOnce, reportedLater;
    } cases[] = {
        {"no xdg-open", missing, true, false},
        {"xdg-open not executable", notExecutable, true, false},
        {"xdg-open exits 1", exitsWithError, false, true},
        {"xdg-open exits 0", opens, false, false},
        {"xdg-open keeps running", keepsRunning, false, false},
    };
    const ScopedPath path(bin);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fake.deleteFile();
        pidFile.deleteFile();
        const juce::String body = c.launcher == exitsWithError ? "exit 1"
                                  : c.launcher == keepsRunning
                                      ? "echo $$ >'" + pidFile.getFullPathName() + "'\nexec /bin/sleep 60"
                                      : "exit 0";
        if (c.launcher != missing)
        {
            ASSERT_TRUE(fake.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n"));
            ASSERT_TRUE(fake.setExecutePermission(c.launcher != notExecutable));
        }
        int reports = 0;
        const bool started = RivetUrlLauncher::launch("https://tarnwell.example/manual", [&reports] { ++reports; });
        EXPECT_EQ(started, !c.reportedAtOnce);
        EXPECT_EQ(reports, c.reportedAtOnce ? 1 : 0) << "reported from inside the launch";
        if (c.launcher == keepsRunning)
        {
            // The launch returned while the launcher runs: nothing waited for it.
            MessageLoopPump::until([&] { return pidFile.loadFileAsString().trim().getIntValue() > 0; }, 10000);
            ASSERT_GT(pidFile.loadFileAsString().trim().getIntValue(), 0) << "the launcher never ran";
            MessageLoopPump::runFor(500);
            EXPECT_EQ(reports, 0);
            ::kill(pidFile.loadFileAsString().trim().getIntValue(), SIGTERM);
        }
        else if (c.reportedLater)
        {
            MessageLoopPump::until([&] { return reports == 1; }, 10000);
            EXPECT_EQ(reports, 1) << "no report within 10 s";
        }
        // Every launcher ends here (the long-running one was ended above) and is reaped: a check
        // for zombies alone could pass before a launcher had ended.
        MessageLoopPump::until([] { return zombieChildren(true).empty(); }, 10000);
        EXPECT_EQ(zombieChildren(true), std::vector<int>());
        MessageLoopPump::runFor(300);
        EXPECT_EQ(reports, c.reportedAtOnce || c.reportedLater ? 1 : 0) << "reported once";
    }
}
